#pragma once
/// The names and numbers that several components must agree on: animation parameters, tags, layer
/// numbers, progression keys and three small enumerations.

struct Constants {
    struct Animations {
        static constexpr const char* MOVE_BLEND = "Move";
        static constexpr const char* CLIMB = "Climb";
        static constexpr const char* CLIMB_OVER = "ClimbOver";
        static constexpr const char* DEATH_IN_CLIMBING = "DeathInClimb";
        static constexpr const char* DEATH = "Death";
        static constexpr const char* ATTACK_PLAYER = "Attack";
        static constexpr const char* PUSH_FRONT = "PushFront";
        static constexpr const char* PUSH_BACK = "PushBack";
        static constexpr const char* PUSH = "Push";
        static constexpr const char* LEG_HIT = "LegHit";
        static constexpr const char* JUMP = "Jump";
        static constexpr const char* FINISH_JUMP = "FinishJump";
    };

    /// Compared as exact, case-sensitive strings.
    struct Tags {
        static constexpr const char* ROAD = "Road";
        static constexpr const char* JUMP_BEAR_POINT = "JumpBearPoint";
        static constexpr const char* PLAYER = "Player";
    };

    /// Layer numbers (not masks) of scene objects.
    struct Layers {
        static constexpr int CLIMBING_FINISH = 14;
        static constexpr int DYNAMIC_OBJECT = 10;
        static constexpr int STATIC_OBJECT = 7;
        static constexpr int PLAYER = 6;
        /// Colliders that hold the character on the platform and meet nothing else.
        static constexpr int PLAYER_FENCE = 9;
        /// The woken bear: it meets everything but the character, which it neither shoves nor blocks.
        static constexpr int BEAR = 11;
        static constexpr int BOT = 13;
        static constexpr int RESET_ZONE = 15;
    };

    /// Keys of the settings store that belong to the level progression.
    struct Prefs {
        static constexpr const char* LEVEL_ID = "LevelId";
        static constexpr const char* LAST_PLAYED_LEVEL_ID = "LastPlayedLevelId";
        static constexpr const char* LEVEL_COUNTER = "LevelCounter";
        static constexpr const char* LEVEL_TRIES_COUNTER = "LevelTriesCounter";
    };

    /// Follow the target, or leave the camera where the scene placed it.
    enum class CameraMode : int { Follow = 0, Static = 1 };
    /// The dominant horizontal axis toward a grabbed item's contact point.
    enum class MoveSide : int { X = 0, Z = 1 };
    /// How a held item is aimed: along its aim line, or toward the stick.
    enum class RotateMode : int { WithObject = 0, FreeRotate = 1 };

    Constants() = delete;
};
