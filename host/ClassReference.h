#pragma once

// The reference of every class a menu's files can name (forms, controls, actions,
// skins, fonts, pictures, animations, catalogue and configuration records), made
// from the class registry: each registered class with its properties in file order,
// the kind of value each takes and the value an object has when its file leaves the
// property out. docs/content.md holds it between two marker lines, so a test can
// tell when the document and the registry part.

#include <string>

inline constexpr char kClassReferenceBegin[] = "<!-- class reference: made by zm-pack classes -->";
inline constexpr char kClassReferenceEnd[] = "<!-- end of class reference -->";

// The reference as Markdown, from its first heading to its last table row.
std::string WriteClassReference();

// The document with the text between its marker lines replaced by the reference;
// false when the document lacks a marker line.
bool ReplaceClassReference(const std::string& document, std::string* updated);
