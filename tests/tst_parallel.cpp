// SPDX-License-Identifier: MIT
// The shared pool of the pixel loops and the engine's context that starts it.
#include "base/parallel.h"
#include "engine/context.h"
#include "testutil.h"

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

// Each test drives parallel::for_rows directly and checks how often each row's body ran, which
// thread ran it and what escapes to the caller.
class TestParallel : public QObject {
    Q_OBJECT

    // How often each row was visited by for_rows(rows, work, ...), from `callers` threads at once.
    static std::vector<std::vector<int>> visits(int callers, int rows, long long work) {
        // Row y of caller c lives at c * rows + y, so callers 4 and rows 997 give 3988 counters.
        // They are atomic because pool threads of every caller write into them at once.
        std::vector<std::atomic<int>> seen(static_cast<size_t>(callers) * rows);
        std::vector<std::thread> threads;
        for (int c = 0; c < callers; ++c)
            threads.emplace_back([&, c] {
                parallel::for_rows(rows, work, [&](int first, int last) {
                    for (int y = first; y < last; ++y)
                        ++seen[size_t(c) * size_t(rows) + size_t(y)];
                });
            });
        for (std::thread& t : threads)
            t.join();
        std::vector<std::vector<int>> out(static_cast<size_t>(callers));
        for (size_t i = 0; i < seen.size(); ++i)
            out[i / size_t(std::max(1, rows))].push_back(seen[i].load());
        return out;
    }

private slots:
    void every_row_once_data() {
        QTest::addColumn<int>("callers");
        QTest::addColumn<int>("rows");
        QTest::addColumn<long long>("work");
        QTest::newRow("small, inline") << 1 << 7 << 10LL;
        QTest::newRow("large") << 1 << 1001 << 1'000'000LL;
        QTest::newRow("fewer rows than threads") << 1 << 1 << 100'000'000LL;
        QTest::newRow("four callers share the pool") << 4 << 997 << 1'000'000LL;
        QTest::newRow("no rows") << 2 << 0 << 1'000'000LL;
    }
    void every_row_once() {
        QFETCH(int, callers);
        QFETCH(int, rows);
        QFETCH(long long, work);
        // Every row of every caller must have been visited exactly once: none skipped, none
        // repeated.
        for (const std::vector<int>& seen : visits(callers, rows, work))
            QCOMPARE(seen, std::vector<int>(size_t(rows), 1));
    }

    // A body that splits its own rows again must not wait for a worker that waits for it.
    void nested_call_runs_inline() {
        std::atomic<int> inner{0}, elsewhere{0};
        parallel::for_rows(64, 1'000'000, [&](int first, int last) {
            const std::thread::id self = std::this_thread::get_id();
            // The inner call splits only its own last - first rows, so inner sums to 64 only if
            // the outer chunks cover the 64 rows once.
            parallel::for_rows(last - first, 1'000'000, [&](int a, int b) {
                if (std::this_thread::get_id() != self) ++elsewhere;
                inner += b - a;
            });
        });
        QCOMPARE(inner.load(), 64);
        QCOMPARE(elsewhere.load(), 0);
    }

    void body_exception_reaches_the_caller() {
        const auto run = [] {
            parallel::for_rows(100, 1'000'000, [](int, int last) {
                // Only the chunk that ends at row 100 throws, so exactly one body fails while the
                // others complete.
                if (last == 100) throw std::runtime_error("row failed");
            });
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, run());
    }

    void second_context_is_refused() {
        QVERIFY_THROWS_EXCEPTION(std::logic_error, engine::Context(engine::Limits{}));
    }
};

TESSARIN_TEST_MAIN(TestParallel)
#include "tst_parallel.moc"
