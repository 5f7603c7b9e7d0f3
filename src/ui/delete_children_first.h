#pragma once
// Qt deletes a widget's children in ~QWidget, after the derived window's own
// members are gone. A window whose members hold what its children observe
// (the rows of its views) deletes its children first, in its own destructor,
// while those members still exist.
#include <QObject>

namespace zor {

inline void deleteChildrenFirst(QObject& parent) {
    // One at a time: deleting one child may delete others with it.
    while (!parent.children().isEmpty()) delete parent.children().constFirst();
}

}  // namespace zor
