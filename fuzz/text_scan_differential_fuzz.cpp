// Runs every fast scan of util/text_scan.h and the marks of util/char_marks.h
// beside the plain loops they must agree with (text_scan_plain.h), on the
// same text from many starting positions, and aborts where they disagree.
// Built only where the fast scans are on (not under AddressSanitizer).
//
// The input: one byte that places the text, two characters to search for,
// then the text, UTF-16 (pairs of bytes, low byte first). The text lies in
// mapped pages between two inaccessible ones, once ending at the end of the
// last page and once starting at the byte's choice of place within the first
// 128 bytes of the first page, so that a fast read that left the pages of the
// text would fault. Around the text there are terminators only, so that a
// scan that looked before its text or past its terminator would stop early.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/char_marks.h"
#include "util/text_scan.h"

namespace {

using namespace uledger;

#if defined(ULEDGER_TEXT_SCAN_PLAIN)
#error "the fast scans are off in this build: nothing to compare"
#endif

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Room for the longest text and its terminator, between inaccessible pages.
class GuardedPages {
  public:
    static constexpr std::size_t kDataPages = 5;

    GuardedPages() {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* mapping = mmap(nullptr, (kDataPages + 2) * page_, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        Check(mapping != MAP_FAILED);
        auto* bytes = static_cast<std::uint8_t*>(mapping);
        Check(mprotect(bytes, page_, PROT_NONE) == 0);
        Check(mprotect(bytes + (kDataPages + 1) * page_, page_, PROT_NONE) == 0);
        data_ = reinterpret_cast<char16_t*>(bytes + page_);
    }
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;

    char16_t* Data() const { return data_; }
    std::size_t Characters() const { return kDataPages * page_ / sizeof(char16_t); }

  private:
    std::size_t page_ = 0;
    char16_t* data_ = nullptr;
};

// Compares the fast scan with the plain one, both given as functions of the
// starting position that give at most length: along the chain of results
// that a reader follows, each search starting just past the result of the
// one before, and from every position near either end of the text, where
// blocks reach the edges of the pages, at every alignment. The chain holds
// every result of the plain scan, so the plain answer from a position is the
// first link at or after it (which spares the plain loops, slow under the
// fuzzer's instrumentation, a search from each position).
template <typename Fast, typename Plain>
void CompareFromEveryEdge(std::size_t length, Fast fast, Plain plain) {
    static std::vector<std::size_t> chain;
    chain.clear();
    for (std::size_t i = 0; i <= length;) {
        const std::size_t found = plain(i);
        Check(found >= i && found <= length);
        Check(fast(i) == found);
        chain.push_back(found);
        i = found + 1;
    }
    // The last link is length: a scan from there gives it.
    constexpr std::size_t kEdge = 64;
    std::size_t link = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i == kEdge && length > 2 * kEdge) {
            i = length - kEdge;
        }
        while (chain[link] < i) {
            ++link;
        }
        Check(fast(i) == chain[link]);
    }
}

// The same for a scan that reads a few characters at most: from every
// position.
template <typename Fast, typename Plain>
void CompareFromEverywhere(std::size_t length, Fast fast, Plain plain) {
    for (std::size_t i = 0; i <= length; ++i) {
        Check(fast(i) == plain(i));
    }
}

// The names and texts of the XML reader's plain tags.
using NameMarks = CharMarks<u'>'>;
using TextMarks = CharMarks<u'\'', u'<'>;

// text[length] is a terminator; the text may hold others.
void CompareScans(const char16_t* text, std::size_t length, char16_t a, char16_t b) {
    // The searches of the XML reader's character scan, and searches for the
    // input's own characters.
    CompareFromEveryEdge(
        length, [&](std::size_t i) { return FindBlankOr<u'/', u'>', u'<'>(text, i); },
        [&](std::size_t i) { return plain_scan::FindBlankOr<u'/', u'>', u'<'>(text, i); });
    CompareFromEveryEdge(
        length, [&](std::size_t i) { return FindBlankOr<u'/', u'=', u'>', u'<'>(text, i); },
        [&](std::size_t i) { return plain_scan::FindBlankOr<u'/', u'=', u'>', u'<'>(text, i); });
    CompareFromEveryEdge(
        length, [&](std::size_t i) { return FindBlankOr<u'>', u'<', u'"', u'\''>(text, i); },
        [&](std::size_t i) { return plain_scan::FindBlankOr<u'>', u'<', u'"', u'\''>(text, i); });
    CompareFromEveryEdge(
        length, [&](std::size_t i) { return FindBlankOr<>(text, i); },
        [&](std::size_t i) { return plain_scan::FindBlankOr<>(text, i); });
    CompareFromEveryEdge(
        length, [&](std::size_t i) { return FindAtMost<u'~'>(text, i); },
        [&](std::size_t i) { return plain_scan::FindAtMost<u'~'>(text, i); });
    CompareFromEveryEdge(
        length, [&](std::size_t i) { return FindCharOrEnd(text, i, u'<'); },
        [&](std::size_t i) { return plain_scan::FindEitherOrEnd(text, i, u'<', u'<'); });
    CompareFromEveryEdge(
        length, [&](std::size_t i) { return FindCharOrEnd(text, i, a); },
        [&](std::size_t i) { return plain_scan::FindEitherOrEnd(text, i, a, a); });
    CompareFromEveryEdge(
        length, [&](std::size_t i) { return FindEitherOrEnd(text, i, a, b); },
        [&](std::size_t i) { return plain_scan::FindEitherOrEnd(text, i, a, b); });

    // Counted scans over the rest of the text, and over a piece of it
    // shorter than a block.
    const std::size_t shortCount = a % 8;
    const auto piece = [length, shortCount](std::size_t i) {
        return std::min(length - i, shortCount);
    };
    CompareFromEveryEdge(
        length, [&](std::size_t i) { return i + OrdinaryRunLength<u'&'>(text + i, length - i); },
        [&](std::size_t i) {
            return i + plain_scan::OrdinaryRunLength<u'&'>(text + i, length - i);
        });
    CompareFromEverywhere(
        length, [&](std::size_t i) { return i + OrdinaryRunLength<u'&'>(text + i, piece(i)); },
        [&](std::size_t i) { return i + plain_scan::OrdinaryRunLength<u'&'>(text + i, piece(i)); });
    CompareFromEveryEdge(
        length, [&](std::size_t i) { return i + FindCharIn(text + i, length - i, b); },
        [&](std::size_t i) { return i + plain_scan::FindCharIn(text + i, length - i, b); });
    CompareFromEverywhere(
        length, [&](std::size_t i) { return i + FindCharIn(text + i, piece(i), u'&'); },
        [&](std::size_t i) { return i + plain_scan::FindCharIn(text + i, piece(i), u'&'); });

    // The marks answer for every position up to the first terminator.
    NameMarks names;
    TextMarks texts;
    MarkText(text, names, texts);
    NameMarks plainNames;
    TextMarks plainTexts;
    plain_scan::MarkText(text, plainNames, plainTexts);
    const std::size_t terminator = plain_scan::FindEitherOrEnd(text, 0, u'\0', u'\0');
    for (std::size_t i = 0; i <= terminator; ++i) {
        Check(names.Next(i) == plainNames.Next(i));
        Check(texts.Next(i) == plainTexts.Next(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const GuardedPages pages;
    constexpr std::size_t kHeader = 5;
    if (size < kHeader) {
        return 0;
    }
    const std::size_t startOffset = data[0] % 64;
    const auto a = static_cast<char16_t>(data[1] | (data[2] << 8));
    const auto b = static_cast<char16_t>(data[3] | (data[4] << 8));
    const std::size_t length = std::min((size - kHeader) / 2, pages.Characters() - 64 - 1);
    char16_t* const room = pages.Data();
    const std::size_t roomLength = pages.Characters();

    const auto place = [&](std::size_t start) {
        std::fill(room, room + roomLength, u'\0');
        for (std::size_t k = 0; k < length; ++k) {
            room[start + k] =
                static_cast<char16_t>(data[kHeader + 2 * k] | (data[kHeader + 2 * k + 1] << 8));
        }
        return room + start;
    };
    // The terminator is the last character before the inaccessible page.
    CompareScans(place(roomLength - 1 - length), length, a, b);
    // The text starts near the inaccessible page before it.
    CompareScans(place(startOffset), length, a, b);
    return 0;
}
