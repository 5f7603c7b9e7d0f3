#pragma once
// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace zor::test {

class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix = "zor-test") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
        path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace zor::test
