// A catalogue indexed for a list of key texts and looked up by text, for
// tests and fuzz targets: the summation numbers its keys itself
// (Catalogue::Keys), these are numbered in list order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sumsort/catalogue.h"

namespace vt::test {

class ListedCatalogue {
  public:
    // Indexes |text|, which the caller keeps alive, for |keys| (repeats
    // allowed), in pieces of |linesPerPiece| lines, as a reader gives them.
    ListedCatalogue(std::string_view text, const std::vector<std::string>& keys,
                    std::size_t linesPerPiece = 3)
        : text_(text), keys_(keys), catalogue_(keys_.longest(), keys_.count(), keys_) {
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t to = from;
            for (std::size_t n = 0; n < linesPerPiece && to < text.size(); ++n) {
                const std::size_t lf = text.find('\n', to);
                to = lf == std::string_view::npos ? text.size() : lf + 1;
            }
            catalogue_.addLines(text.substr(from, to - from));
            from = to;
        }
        catalogue_.finish();
    }

    // The catalogue text of |key|, a listed key or not, as Catalogue::lookUp
    // gives it.
    std::optional<std::string_view> lookUp(std::string_view key) {
        return catalogue_.lookUp(keys_.numberOf(key), key.size());
    }
    // The line, counted from 0, at which the next search begins (past a
    // last line without a line feed, the one after it).
    std::size_t resumeLine() const {
        const std::size_t at = catalogue_.resumeAt();
        const std::string_view before = text_.substr(0, std::min(at, text_.size()));
        return static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) +
               (at > text_.size() ? 1 : 0);
    }

  private:
    class Keys final : public Catalogue::Keys {
      public:
        explicit Keys(const std::vector<std::string>& keys) {
            for (const std::string& key : keys) {
                numbers_.emplace(key, static_cast<std::uint32_t>(numbers_.size()));
                longest_ = std::max(longest_, key.size());
            }
        }
        std::size_t longest() const { return longest_; }
        std::size_t count() const { return numbers_.size(); }
        std::uint32_t numberOf(std::string_view key) const {
            const auto it = numbers_.find(key);
            return it != numbers_.end() ? it->second : KeyTable::kNone;
        }
        void prefetch(std::uint64_t) const override {}
        std::uint32_t prefetchKey(std::uint64_t) const override { return KeyTable::kNone; }
        std::uint32_t number(std::string_view key, std::uint64_t, std::uint32_t) override {
            return numberOf(key);
        }

      private:
        std::map<std::string, std::uint32_t, std::less<>> numbers_;
        std::size_t longest_ = 0;
    };

    std::string_view text_;
    Keys keys_;
    Catalogue catalogue_;
};

}  // namespace vt::test
