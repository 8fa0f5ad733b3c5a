// Formats with a text of the string tables, which a language library may
// supply: the format's conversions must be exactly the kinds the caller
// gives ("d" an integer, "f" a floating-point number, "s" a text), in
// order, else the format itself is shown without its conversions.
#pragma once

#include <initializer_list>
#include <string>
#include <variant>

using TextArgument = std::variant<double, std::string>;

std::string FormatTableText(const std::string& format, const char* kinds, std::initializer_list<TextArgument> values);
