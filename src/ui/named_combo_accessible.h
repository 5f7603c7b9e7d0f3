#pragma once
// On this platform Qt names a drop-down by its current text and leaves the
// label to a relation, so a screen reader announces "男" for the 性别 field.
// A drop-down given an accessible name is named by it here, its current text
// being its value; one without a name keeps its text as its name.
namespace zor {

// Installs the accessibility of named drop-downs (once per process).
void installNamedComboAccessibility();

}  // namespace zor
