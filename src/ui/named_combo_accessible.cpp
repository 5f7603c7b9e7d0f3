/*
 * Supplies Qt's accessibility layer with an interface for drop-downs that reports their accessible
 * name, falling back to the current text, and can open their list; a factory registered once
 * creates it.
 */
#include "ui/named_combo_accessible.h"

#include <QAccessibleWidget>
#include <QComboBox>

namespace zor {

namespace {

class NamedComboAccessible : public QAccessibleWidget {
  public:
    explicit NamedComboAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        const auto* combo = static_cast<const QComboBox*>(widget());
        switch (t) {
            case QAccessible::Name:
                // Read at each call, because the interface may exist before the combo is given its
                // name.
                return combo->accessibleName().isEmpty() ? combo->currentText()
                                                         : combo->accessibleName();
            case QAccessible::Value:
                return combo->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            static_cast<QComboBox*>(widget())->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* namedComboFactory(const QString& className, QObject* object) {
    // Qt asks with the object's own class name first and then with those of its base classes, so a
    // subclass of QComboBox gets here too. Null lets Qt go on looking.
    if (className != QLatin1String("QComboBox")) return nullptr;
    auto* combo = qobject_cast<QComboBox*>(object);
    // (asked for as soon as items are added, before the name is given)
    return combo ? new NamedComboAccessible(combo) : nullptr;
}

}  // namespace

void installNamedComboAccessibility() {
    // The static's initialiser runs once, so later calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(namedComboFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace zor
