#pragma once

#include "value.h"

#include <QList>

#include <optional>
#include <utility>

namespace docdb {

// What was worked out about a few large arrays and maps, known by the identity of their
// implicitly shared data: a change of an order session hands the same lines on from commit to
// commit, and what held for them holds again without walking them. An entry keeps its data
// alive, so that no other container can take its place; a container changed since shares
// nothing with it. Most recently used first, a few only. One thread at a time.
template <typename Fact>
class SharedContainerFacts {
public:
    static constexpr qsizetype capacity = 16;

    Fact *find(const Value &value)
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (sameData(m_entries.at(i).first, value)) {
                m_entries.move(i, 0);
                return &m_entries.first().second;
            }
        }
        return nullptr;
    }

    // Only a non-empty array or map is remembered.
    void remember(const Value &value, Fact fact)
    {
        if (!isContainer(value))
            return;
        m_entries.prepend({value, std::move(fact)});
        if (m_entries.size() > capacity)
            m_entries.removeLast();
    }

    static bool isContainer(const Value &value)
    {
        const Array *array = value.asArray();
        const Map *map = value.asMap();
        return (array && !array->isEmpty()) || (map && !map->isEmpty());
    }

    qsizetype count() const { return m_entries.size(); }

private:
    static bool sameData(const Value &held, const Value &value)
    {
        if (const Array *array = held.asArray()) {
            const Array *other = value.asArray();
            return other && array->isSharedWith(*other);
        }
        if (const Map *map = held.asMap()) {
            const Map *other = value.asMap();
            return other && map->isSharedWith(*other);
        }
        return false;
    }

    QList<std::pair<Value, Fact>> m_entries;
};

} // namespace docdb
