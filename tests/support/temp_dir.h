// A folder of its own for one test, removed with everything in it at the
// end, and byte-exact file helpers.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace vt::test {

class TempDir {
  public:
    // A new folder under the system's temporary folder, with a name that no
    // other folder there has (of this process or another).
    TempDir() {
        static std::atomic<int> serial{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        do {
            path_ = std::filesystem::temp_directory_path() /
                    ("vt-test-" + std::to_string(stamp) + "-" + std::to_string(++serial));
        } while (!std::filesystem::create_directory(path_));
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as the Lisp side names it: no separator at the end.
    std::wstring name() const { return path_.wstring(); }
    // A file in the folder, by its wide name as the summation forms it.
    std::wstring file(std::wstring_view leaf) const { return name() + L"\\" + std::wstring(leaf); }

    void write(const std::string& leaf, std::string_view bytes) const {
        std::ofstream out(path_ / leaf, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << leaf;
    }
    std::string read(const std::string& leaf) const {
        std::ifstream in(path_ / leaf, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& leaf) const { return std::filesystem::exists(path_ / leaf); }
    bool empty() const { return std::filesystem::is_empty(path_); }

  private:
    std::filesystem::path path_;
};

}  // namespace vt::test
