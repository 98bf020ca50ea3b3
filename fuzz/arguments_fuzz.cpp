// The argument check of mo_sumsort on argument chains made from the input.
//
// First byte odd: the input describes Lisp values (strings, integers of 16
// and 32 bits, reals, nil, T, nested lists), and the simulated host calls a
// module function with them, whose handler runs checkSumsortArguments, so
// that the chain comes from sds_getargs as in a real call. First byte even:
// the input describes a raw chain of any type codes, also unbalanced lists
// and strings without text, which only a faulty host could send; it goes to
// checkArgumentChain.
//
// Checks: the answer is 0 or 1; a refusal shows exactly one alert, one of
// the command's own texts, an acceptance none; an accepted chain's first
// stem is a string from which the strings run on to the list's end; every
// result buffer the host handed out is released.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "host/resbuf.h"
#include "simhost/simhost.h"
#include "sumsort/arguments.h"

namespace {

using vt::sim::Host;
using vt::sim::ValuePtr;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T>
    T number() {
        T value{};
        unsigned char raw[sizeof(T)] = {};
        for (unsigned char& b : raw) b = byte();
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }
    std::wstring text() {
        std::wstring out(byte() % 8, L'\0');
        for (wchar_t& c : out) c = static_cast<wchar_t>(byte() % 0x7F + 1);
        return out;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

ValuePtr readValue(Input& in, int depth) {
    switch (in.byte() % 8) {
        case 0:
            return vt::sim::string(in.text());
        case 1:
            return vt::sim::integer(in.number<std::int16_t>());
        case 2:
            return vt::sim::integer(in.number<std::int32_t>());
        case 3:
            return vt::sim::real(in.number<double>());
        case 4:
            return vt::sim::nil();
        case 5:
            return vt::sim::t();
        case 6: {
            std::vector<ValuePtr> items(depth < 4 ? in.byte() % 5 : 0);
            for (ValuePtr& item : items) item = readValue(in, depth + 1);
            return items.empty() ? vt::sim::nil() : vt::sim::list(std::move(items));
        }
        default: {  // the usual list of stems
            std::vector<ValuePtr> stems(1 + in.byte() % 3);
            for (ValuePtr& stem : stems) stem = vt::sim::string(in.text());
            return vt::sim::list(std::move(stems));
        }
    }
}

const std::set<std::wstring>& commandAlerts() {
    static const std::set<std::wstring> texts = {
        L"Chybi vstupni parametry: mo-sumsort PR '(\"F1\" \"F2\" .. \"Fi\") [TYP] [PATH] !!!",
        L"Parametr PR musi byt retezec !",
        L"Malo parametru !",
        L"Parametr '(\"F1\" \"F2\" .. \"Fi\") musi byt seznam retezcu !",
        L"!!! Totalni zmatek v parametrech !!!",
        L"Musi byt udan alespon parametr F1",
        L"Parametry navic !!!",
    };
    return texts;
}

void checkOutcome(int result, std::size_t alertsBefore, const sds_resbuf* firstStem) {
    const std::vector<std::wstring>& alerts = Host::instance().alerts();
    require(result == 0 || result == 1, "the answer is 0 or 1");
    require(alerts.size() == alertsBefore + static_cast<std::size_t>(result),
            "one alert on refusal, none on acceptance");
    if (result == 1) {
        require(commandAlerts().count(alerts.back()) == 1, "one of the command's alerts");
        return;
    }
    require(firstStem != nullptr && firstStem->restype == RTSTR, "the first stem is a string");
    const sds_resbuf* item = firstStem;
    while (item != nullptr && item->restype == RTSTR) item = item->rbnext;
    require(item != nullptr && item->restype == RTLE, "the stems run to the list's end");
}

// The handler of the module function that the host calls in the first mode.
int onRequest(int request) {
    if (request != RQSUBR) return 0;
    const std::size_t before = Host::instance().alerts().size();
    std::wstring pr, path;
    const sds_resbuf* firstStem = nullptr;
    int typ = -1;
    vt::ResbufList chain;
    const int result = vt::checkSumsortArguments(pr, firstStem, typ, path, chain);
    checkOutcome(result, before, firstStem);
    return 0;
}

void throughTheHost(Input& in) {
    Host& host = Host::instance();
    host.keepRecords(true);  // the alerts are checked
    host.reset();
    host.attachModule(&onRequest);
    require(sds_defun(L"check-arguments", 0) != 0, "defun");
    std::vector<ValuePtr> args(in.byte() % 7);
    for (ValuePtr& arg : args) arg = readValue(in, 0);
    const long live = host.liveBuffers();
    host.call(L"check-arguments", args);
    require(host.liveBuffers() == live, "every buffer released");
}

void rawChain(Input& in) {
    static const short kCodes[] = {RTSTR, RTSTR, RTSHORT, RTLONG, RTREAL,    RTLB,   RTLE,
                                   RTNIL, RTT,   RTPOINT, RTDOTE, RT3DPOINT, RTNONE, RTENAME};
    Host::instance().keepRecords(true);
    Host::instance().reset();
    std::deque<std::wstring> texts;
    std::vector<sds_resbuf> items(in.byte() % 16);
    for (sds_resbuf& item : items) {
        item = sds_resbuf{};
        item.restype = kCodes[in.byte() % (sizeof kCodes / sizeof kCodes[0])];
        if (item.restype == RTSTR) {
            const std::uint8_t how = in.byte();
            if (how % 4 != 0) item.resval.rstring = texts.emplace_back(in.text()).data();
        } else if (item.restype == RTSHORT) {
            item.resval.rint = in.number<short>();
        } else {
            item.resval.rreal = in.number<double>();
        }
    }
    for (std::size_t i = 0; i + 1 < items.size(); ++i) items[i].rbnext = &items[i + 1];

    std::wstring pr, path;
    const sds_resbuf* firstStem = nullptr;
    int typ = -1;
    const std::size_t before = Host::instance().alerts().size();
    const int result =
        vt::checkArgumentChain(items.empty() ? nullptr : items.data(), pr, firstStem, typ, path);
    checkOutcome(result, before, firstStem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Input in(data + 1, size - 1);
    if (data[0] % 2 == 1)
        throughTheHost(in);
    else
        rawChain(in);
    return 0;
}
