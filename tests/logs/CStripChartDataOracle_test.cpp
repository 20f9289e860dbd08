// Chart data sets against Python: random series of several pages, added
// over several openings with equal and refused times, queried with times
// that hit the ending times, both remembered answers (and their swap) and
// the page searches. Python replays the same events: FindTimeIndex must
// be bisect_left + 1 over the times; GetMaximumValue must be max(0, ...)
// over the range while at most 1000 points need scanning, and otherwise
// the answer remembered before; the file, read with struct as big-endian
// (u32, s32) pairs, must be the points with one break marker after each
// opening.
#include "CStripChartData.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

const char* const kOracle = R"PY(
import bisect, struct, sys
BREAK = -2**31
times, values = [], []
pending, cached_max, max_start = True, 0, 0
out = []
def find(q):
    return bisect.bisect_left(times, q) + 1
for line in open(sys.argv[1]):
    w = line.split()
    if w[0] == 'open':
        pending, cached_max, max_start = True, 0, 0
    elif w[0] == 'add':
        t, v = int(w[1]), int(w[2])
        if times and t < times[-1]:
            continue
        if pending:
            times.append(t); values.append(BREAK); pending = False
        times.append(t); values.append(v)
        if v > cached_max:
            cached_max = v
    elif w[0] == 'find':
        out.append(str(find(int(w[1])) if times else 1))
    elif w[0] == 'max':
        if not times:
            out.append('0'); continue
        count = len(times)
        start = max(1, find(int(w[1])) - 1)
        if start != max_start and (max_start == 0 or count - max(start, max_start) + 1 <= 1000):
            cached_max, max_start = max([0] + values[start - 1:]), start
        out.append(str(cached_max))
data = open(sys.argv[2], 'rb').read()
stored = list(struct.iter_unpack('>Ii', data)) if len(data) % 8 == 0 else None
print('file', 'same' if stored == list(zip(times, values)) else 'differs: %d bytes, %d points' % (len(data), len(times)))
print('\n'.join(out))
)PY";

class Series {
public:
    explicit Series(const std::string& path) : itsPath(path) { Open(); }
    ~Series() { itsSet->Dispose(); }

    void Open() {
        if (itsSet) {
            itsSet->Dispose();
            itsEvents << "open\n";
        }
        const XFile file(itsPath.c_str());
        itsSet = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("Test"), &file);
    }
    void Add(UInt32 t, SInt32 v) {
        itsEvents << "add " << t << " " << v << "\n";
        itsSet->AddDataPoint(XDateTime(t), v);
        if (t >= itsLast) itsLast = t;
    }
    void Find(UInt32 q) {
        itsEvents << "find " << q << "\n";
        itsAnswers.push_back(itsSet->FindTimeIndex(XDateTime(q)));
    }
    void Max(UInt32 q) {
        itsEvents << "max " << q << "\n";
        itsAnswers.push_back(itsSet->GetMaximumValue(XDateTime(q)));
    }
    UInt32 Last() const { return itsLast; }
    CStripChartData* Set() const { return itsSet; }
    std::string Events() const { return itsEvents.str(); }
    const std::vector<SInt32>& Answers() const { return itsAnswers; }

private:
    std::string itsPath;
    CStripChartData* itsSet = nullptr;
    std::ostringstream itsEvents;
    std::vector<SInt32> itsAnswers;
    UInt32 itsLast = 0;
};

// One series: `openings` runs of points with steps of 0 to 3 seconds (so
// equal times), now and then an earlier time (refused), each run followed
// by queries.
void Drive(Series* s, std::mt19937* rng, int openings, int pointsPerRun, int queriesPerRun) {
    auto pick = [rng](UInt32 n) { return UInt32((*rng)() % n); };
    UInt32 t = 1000000 + pick(1000);
    std::vector<UInt32> asked;
    for (int run = 0; run < openings; ++run) {
        if (run > 0) s->Open();
        t += pick(50);
        for (int i = 0; i < pointsPerRun; ++i) {
            if (pick(200) == 0) s->Add(t - 1 - pick(30), 99999);
            t += pick(4);
            s->Add(t, SInt32(pick(100000)) - 20000);
        }
        const UInt32 first = 1000000, last = s->Last();
        for (int k = 0; k < queriesPerRun; ++k) {
            UInt32 q;
            switch (pick(8)) {
                case 0: q = last - pick(3); break;  // the ending times
                case 1: q = asked.empty() ? last : asked.back(); break;  // remembered 0
                case 2: q = asked.size() < 2 ? last : asked[asked.size() - 2]; break;  // remembered 1
                case 3: q = first - pick(10); break;  // before the start
                case 4: q = last + 1 + pick(10); break;  // after the end
                default: q = first + pick(last - first + 1); break;
            }
            asked.push_back(q);
            if (pick(4) == 0) {
                // Often near the end, so that the scanned range stays short.
                s->Max(pick(2) ? last - pick(600) : q);
            } else {
                s->Find(q);
            }
        }
    }
}

// Replays the events in Python and compares the file and every answer.
void ExpectPythonAgrees(tqtest::TempDir& dir, const std::string& path, const std::string& events,
                        const std::vector<SInt32>& answers) {
    tqtest::WriteFileBytes(path + ".events", events);
    std::istringstream theirs(
        tqtest::RunOracle("/usr/bin/python3 '" + dir.File("oracle.py") + "' '" + path + ".events' '" + path + "'"));
    std::string line;
    ASSERT_TRUE(std::getline(theirs, line));
    EXPECT_EQ(line, "file same") << path;
    std::istringstream asked(events);
    std::vector<std::string> queries;
    for (std::string e; std::getline(asked, e);)
        if (e.rfind("find", 0) == 0 || e.rfind("max", 0) == 0) queries.push_back(e);
    ASSERT_EQ(queries.size(), answers.size());
    size_t differing = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
        ASSERT_TRUE(std::getline(theirs, line)) << "Python ends at query " << i;
        if (line != std::to_string(answers[i]) && ++differing <= 5)
            ADD_FAILURE() << path << " " << queries[i] << ": ours " << answers[i] << ", python " << line;
    }
    EXPECT_EQ(differing, 0u) << path;
}

TEST(StripChartDataOracle, SearchesMaximaAndFileBytesAgreeWithPython) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("oracle.py"), kOracle);
    std::mt19937 rng(20261213);
    struct Shape {
        int openings, points, queries;
    } shapes[] = {{1, 10, 60}, {3, 1500, 400}, {4, 2600, 500}, {2, 1024, 300}};
    int n = 0;
    for (const Shape& shape : shapes) {
        const std::string path = dir.File("series" + std::to_string(n++));
        std::string events;
        std::vector<SInt32> answers;
        {
            Series s(path);
            Drive(&s, &rng, shape.openings, shape.points, shape.queries);
            events = s.Events();
            answers = s.Answers();
        }
        ExpectPythonAgrees(dir, path, events, answers);
    }
}

// Five pages over three openings, with runs of one time across the page
// borders (and one whose run starts on a break marker), then probes fresh
// from each opening and from the last: first and last points, before the
// first and after the last, the run times and their neighbours, the break
// markers' times, and random times, in random order so that the page
// bisection starts from either side of a remembered answer.
TEST(StripChartDataOracle, PageBisectionAgreesWithPythonAcrossPageBorders) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("oracle.py"), kOracle);
    const std::string path = dir.File("borders");
    std::mt19937 rng(7);
    const SInt32 page = CStripChartData::GetDataPageSize();
    std::string events;
    std::vector<SInt32> answers;
    {
        Series s(path);
        std::vector<UInt32> special;
        UInt32 t = 5000;
        SInt32 points = 0;  // in the file, markers included
        for (int run = 0; run < 3; ++run) {
            if (run > 0) s.Open();
            t += 7;
            special.push_back(t);  // the marker's time
            ++points;
            const SInt32 target = page * (2 * run + 2) - 3;
            while (points < target + 40) {
                // Equal times from a few points before a border to a few after.
                const SInt32 next = points + 1;
                const bool inRun = (next % page) >= page - 5 || (next % page) <= 5;
                if (!inRun || next % page == page - 5) t += 1 + rng() % 3;
                if (next % page == page - 5) special.push_back(t);
                s.Add(t, SInt32(rng() % 1000));
                ++points;
            }
            std::vector<UInt32> probes = {5000, 5006, 5007, 5008, s.Last(), s.Last() - 1, s.Last() + 1, 0x7FFFFFFF};
            for (UInt32 x : special)
                for (UInt32 d : {0u, 1u}) probes.push_back(x - d), probes.push_back(x + d);
            for (int k = 0; k < 200; ++k) probes.push_back(5000 + rng() % (s.Last() - 5000 + 2));
            std::shuffle(probes.begin(), probes.end(), rng);
            for (UInt32 q : probes) s.Find(q);
        }
        events = s.Events();
        answers = s.Answers();
    }
    ExpectPythonAgrees(dir, path, events, answers);
}

}  // namespace
