#pragma once
/// The simulator's report as one self-contained HTML page: inline SVG charts (win rate per level,
/// times to win and to lose, how the runs ended), the numbers per level and policy with the
/// changes against a baseline marked, and every lost run with the command that replays it.

#include <filesystem>
#include <string>

struct SimReport;

std::string ReportPage(const SimReport& report);
bool WriteReportPage(const SimReport& report, const std::filesystem::path& file, std::string& error);
