#pragma once
/// `ledgekick sim`: plays many seeded headless runs of the game, each in a worker process of this
/// same program, and writes what they show as report.json and report.html.
///
///     ledgekick sim --levels 1-10 --runs 50 --policy greedy --seed 1 --jobs 8 --out sim
///     ledgekick sim --levels 1-10 --runs 50 --shard 2/4 --out part2     (one slice of the sweep)
///     ledgekick sim merge part1 part2 part3 part4 --out sim              (the slices as one report)

#include <filesystem>
#include <string>
#include <vector>

/// Runs the command line after "sim"; returns the exit code (non-zero when a run failed or hung).
int RunSimCommand(const std::vector<std::string>& arguments, const std::filesystem::path& program);

/// "1-10", "3", "1,4,7-9" as level numbers; false on anything else.
bool ParseLevelList(const std::string& text, std::vector<int>& levels);
