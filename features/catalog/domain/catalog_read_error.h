#pragma once

#include <QString>

#include <stdexcept>

namespace catalog {

// A stored catalog document holds a value of the wrong type in a numeric or
// list key: the whole document cannot be read.
class CatalogReadError : public std::runtime_error {
public:
    explicit CatalogReadError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

} // namespace catalog
