#include "value_rules.h"

#include "cloud_error.h"

namespace docdb::valueRules {

// One pass over the usual name, which holds neither U+0000 nor a surrogate.
bool isStorableName(QStringView name)
{
    for (const QChar c : name) {
        if (c.isNull())
            return false;
        if (c.isSurrogate())
            return !name.contains(QChar(0)) && name.isValidUtf16();
    }
    return true;
}

void tooDeep()
{
    throw CloudError::store(codes::invalidArgument,
                            QStringLiteral("A document may nest maps and arrays at most %1 deep.").arg(maxNesting));
}

void checkFieldName(QStringView name)
{
    if (!isStorableName(name))
        throw CloudError::store(codes::invalidArgument,
                                QStringLiteral("A field name cannot hold U+0000 or a lone surrogate."));
}

void checkFields(const Map &fields, int level)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        checkFieldName(it.key());
        checkValue(it.value(), level + 1);
    }
}

void checkValue(const Value &value, int level)
{
    // The level is checked before going down, so that no input can make this recursion deep.
    const Array *elements = value.asArray();
    if (const ArrayUnionSentinel *u = value.asArrayUnion())
        elements = &u->elements;
    if (elements) {
        if (level > maxNesting)
            tooDeep();
        for (const auto &element : *elements)
            checkValue(element, level + 1);
    } else if (const Map *map = value.asMap()) {
        if (level > maxNesting)
            tooDeep();
        checkFields(*map, level);
    }
}

} // namespace docdb::valueRules
