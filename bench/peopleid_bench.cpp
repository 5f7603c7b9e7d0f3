// Speed of the identity number check, and proof that the valid path does not
// touch the heap: every operator new of the program is counted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "validation/peopleid.h"

namespace {
std::uint64_t gAllocations = 0;
}

// The replacements pair malloc with free; GCC cannot see that through new/delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    ++gAllocations;
    if (void* p = std::aligned_alloc(static_cast<std::size_t>(a),
                                     (n + std::size_t(a) - 1) & ~(std::size_t(a) - 1)))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

const zor::Date kToday{2024, 6, 15};

char checkChar(const std::string& body17) {
    static const int kFactors[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (body17[i] - '0') * kFactors[i];
    return "10X98765432"[sum % 11];
}

std::string twoDigits(int v) { return {char('0' + v / 10), char('0' + v % 10)}; }

// Valid 18-character numbers with random regions, birth dates and sequences;
// about one in eleven ends in X, half of those written as x.
std::vector<std::string> validNumbers(std::size_t count) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> digit(0, 9), year(1900, 2023), month(1, 12), day(1, 28);
    std::vector<std::string> out;
    out.reserve(count);
    while (out.size() < count) {
        std::string s;
        for (int i = 0; i < 6; ++i) s += char('0' + digit(rng));
        const int y = year(rng);
        s += twoDigits(y / 100) + twoDigits(y % 100) + twoDigits(month(rng)) + twoDigits(day(rng));
        for (int i = 0; i < 3; ++i) s += char('0' + digit(rng));
        char c = checkChar(s);
        if (c == 'X' && out.size() % 2) c = 'x';
        out.push_back(s + c);
    }
    return out;
}

// Valid numbers mixed with each kind of fault and some 15-character forms.
std::vector<std::string> mixedNumbers(std::size_t count) {
    std::vector<std::string> out = validNumbers(count);
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::string& s = out[i];
        switch (i % 8) {
            case 1:
                s = s.substr(0, 6) + s.substr(8, 9);
                break;  // 15 characters
            case 2:
                s[17] = s[17] == '0' ? '1' : '0';
                break;  // wrong check (mostly)
            case 3:
                s.pop_back();
                break;  // length
            case 4:
                s[3] = 'A';
                break;  // format
            case 5:
                s[10] = '1', s[11] = '3';
                break;  // month 13
            case 6:
                s = "  " + s + " ";
                break;  // spaces around
            default:
                break;
        }
    }
    return out;
}

// The inputs as callers hold them: views of the cells' texts, made before timing.
std::vector<zor::TextView> viewsOf(const std::vector<std::string>& numbers) {
    return std::vector<zor::TextView>(numbers.begin(), numbers.end());
}

template <class F>
void runOver(benchmark::State& state, const std::vector<std::string>& numbers, F check) {
    const std::vector<zor::TextView> inputs = viewsOf(numbers);
    const std::uint64_t before = gAllocations;
    std::size_t i = 0;
    for (auto _ : state) {
        check(inputs[i]);
        if (++i == inputs.size()) i = 0;
    }
    const std::uint64_t allocations = gAllocations - before;
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs"] = benchmark::Counter(double(allocations));
    state.counters["allocs_per_check"] = double(allocations) / double(state.iterations());
}

void BM_CheckValid18(benchmark::State& state) {
    const auto numbers = validNumbers(4096);
    runOver(state, numbers, [](zor::TextView s) {
        zor::IdCheck r = zor::checkPeopleId(s, kToday);
        benchmark::DoNotOptimize(r);
    });
    // Every number of the mix must pass, or the figure measures the wrong path.
    for (const auto& s : numbers)
        if (!zor::checkPeopleId(std::string_view(s), kToday).valid())
            state.SkipWithError("a number of the valid mix did not pass");
}
BENCHMARK(BM_CheckValid18);

void BM_CheckMixed(benchmark::State& state) {
    const auto numbers = mixedNumbers(4096);
    runOver(state, numbers, [](zor::TextView s) {
        zor::IdCheck r = zor::checkPeopleId(s, kToday);
        benchmark::DoNotOptimize(r);
    });
}
BENCHMARK(BM_CheckMixed);

// The six-argument form: its std::string results may allocate (short strings
// usually fit in the string itself).
void BM_OfCheckPeopleIdValid18(benchmark::State& state) {
    const auto numbers = validNumbers(4096);
    zor::Text id15, id18, sex, msg;
    std::optional<zor::Date> birth;
    runOver(state, numbers, [&](zor::TextView s) {
        bool ok = zor::of_check_peopleid(s, id15, id18, birth, sex, msg, kToday);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(id18);
    });
}
BENCHMARK(BM_OfCheckPeopleIdValid18);

}  // namespace

BENCHMARK_MAIN();
