#include "ui/application.h"

#include <QApplication>
#include <cstdio>

#include "app/operator.h"

namespace zor {

namespace {
// Until the windows exist, messages go to standard error.
class ConsoleOperator : public Operator {
public:
    void message(std::string_view title, std::string_view text) override {
        std::fprintf(stderr, "%.*s: %.*s\n", int(title.size()), title.data(), int(text.size()),
                     text.data());
    }
    bool question(std::string_view title, std::string_view text) override {
        message(title, text);
        return false;
    }
    std::optional<std::string> openFileName(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<std::string> saveFileName(std::string_view, std::string_view,
                                            std::string_view) override {
        return std::nullopt;
    }
};
}  // namespace

Operator& windowOperator() {
    static ConsoleOperator op;
    return op;
}

int runWindows(QApplication&, Transaction&) {
    std::fprintf(stderr, "zor: 主窗口尚未构建 (the main window is not built yet).\n");
    return 0;
}

}  // namespace zor
