#pragma once

#include <cstddef>
#include <map>

// Task ids with a meaning in the client.
enum {
    TASK_TITLE_TIME_FIRST = 170, // 170..189 title expiry times (seconds, -1 permanent)
    TASK_TITLE_ID_FIRST = 190,   // 190..209 owned title ids
    TASK_TITLE_SLOTS = 20,
    TASK_ACTIVE_TITLE = 210,
    TASK_TEMP_TITLE = 211,
    TASK_MERIDIAN_FIRST = 213, // 213..224 levels of meridians 0..11
    TASK_MERIDIAN_LAST = 224,
    TASK_PHYSICS_RESIST_CAP = 234,
    TASK_POISON_RESIST_CAP = 235,
    TASK_COLD_RESIST_CAP = 236,
    TASK_FIRE_RESIST_CAP = 237,
    TASK_LIGHTING_RESIST_CAP = 238,
    TASK_EXP_LIMIT_1 = 2030,
    TASK_EXP_LIMIT_2 = 2031,
};

// The player's task values: an ordered map that never holds a 0.
class KPlayerTask {
public:
    int m_nPlayerIndex = 1; // the owning element of Player

    // 0 when the id is negative or no value is stored.
    int GetSaveVal(int nId) const;
    // Stores (0 erases) and runs what the id means: meridian levels, resistance caps, titles,
    // the experience-limit notice, the task-change flag in game.
    void SetSaveVal(int nId, int nValue);
    void Release() { m_Values.clear(); }
    size_t Count() const { return m_Values.size(); }

private:
    std::map<int, int> m_Values;
};
