#pragma once
/// The platform as a grid of cells a player can walk, surveyed once per level by looking down at
/// the floor and around for fences and obstacles; finds a way around holes, fence corners and
/// pillars to a target.

#include <vector>

#include "platform/math.h"

class FloorMap {
public:
    /// Surveys the platform around `center` (its walking surface), unless it was surveyed there.
    void Survey(const Vector3& center);
    bool IsSurveyed() const { return !_cells.empty(); }
    /// The way to go from `from` to `to`: straight when nothing is in the way, else toward the next
    /// turn of a path around it. Zero when no way is known.
    Vector3 WayTo(const Vector3& from, const Vector3& to);
    /// Whether the character can stand there (true everywhere before a survey).
    bool IsOpen(const Vector3& p) const;
    /// Whether an item kicked from `from` along `direction` slides to the platform's edge without
    /// meeting an obstacle or a hole on the way.
    bool SlidesToEdge(const Vector3& from, const Vector3& direction) const;
    /// Whether `to` can be reached from `from` on foot.
    bool Reaches(const Vector3& from, const Vector3& to);

private:
    int CellOf(const Vector3& p) const;
    Vector3 CenterOf(int cell) const;
    int NearestOpen(int cell) const;
    bool ClearLine(int a, int b) const;
    /// The cell to head for on the way from cell `a` to cell `b`, or -1 to go straight.
    int AimCell(int a, int b);
    /// Fills _next with the first step of the shortest way from every cell to `goal`.
    void Flow(int goal);
    /// Numbers the walkable regions: two open cells share a number when a walk joins them.
    void Label();

    static constexpr float CELL = 0.5f;
    static constexpr int SIZE = 96;  // cells a side: 48 m, more than any platform
    Vector3 _origin{0, 0, 0};        // the corner of cell 0
    float _height = 0;
    Vector3 _surveyedAt{1e9f, 0, 0};
    std::vector<bool> _cells;     // open to walk
    std::vector<bool> _floor;     // floor under it
    std::vector<bool> _obstacle;  // an obstacle stands on it (fences stop only the character)
    std::vector<int> _distance;
    std::vector<int> _next;
    std::vector<int> _open;    // the flood's queue, kept between floods
    std::vector<int> _region;  // the region of each open cell, -1 for closed ones
    int _flowGoal = -1;
    // The last WayTo's cells and its answer (AimCell), until the next survey.
    int _wayFrom = -1;
    int _wayGoal = -1;
    int _wayAim = -1;
};
