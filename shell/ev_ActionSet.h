// The slots of an action set: one action for each id of a fixed, inclusive
// range, indexed directly by id.  Both the menu and the toolbar sets keep
// their actions this way.
#ifndef LEKVANO_EV_ACTIONSET_H
#define LEKVANO_EV_ACTIONSET_H

#include <cstdint>
#include <memory>
#include <vector>

#include "ut_types.h"

template <typename Action>
class EV_ActionSlots
{
public:
    // A range whose last id lies before its first holds no id.
    EV_ActionSlots(int first, int last) : m_first(first), m_last(last)
    {
        if (last >= first)
            m_actions.resize(static_cast<size_t>(static_cast<int64_t>(last) - first + 1));
    }

    bool holds(int id) const { return id >= m_first && id <= m_last && !m_actions.empty(); }

    // Replaces what the slot held; the id must be held.
    void store(int id, Action* action) { m_actions[_index(id)].reset(action); }
    Action* get(int id) const { return holds(id) ? m_actions[_index(id)].get() : nullptr; }

    int first() const { return m_first; }
    int last() const { return m_last; }

private:
    size_t _index(int id) const { return static_cast<size_t>(static_cast<int64_t>(id) - m_first); }

    std::vector<std::unique_ptr<Action>> m_actions;
    int m_first;
    int m_last;
};

#endif
