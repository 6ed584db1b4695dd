/*
 * Converts wire drawings to and from sets of horizontal and vertical segments whose points are
 * compared in hundredths, and routes new joins between them. The hub is normalized, which most
 * entry points call last. It splits diagonals into an L, merges collinear overlaps and cuts runs
 * at every end, stop and terminal, giving a sorted list. The wires function rebuilds polylines
 * from such a list. The route function joins terminals that are off the drawing; when a Clearance
 * blocks the first elbow it tries the other elbow and then an A* search. The follow and
 * moveSegment functions redo a drawing after drags. A Clearance holds terminal points, bucketed
 * bodies and a search budget shared by every search made with it.
 */
#include "hostwirerouter.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>
#include <unordered_map>
#include <unordered_set>

namespace {

// Coordinates in hundredths: points that close are one.
using Key = QPair<qint64, qint64>;
// Points are compared after being multiplied by this and rounded. 10.004 and 10.0 both give 1000
// and so are one point, while 10.006 gives 1001.
const qreal scale = 100;
// Above this many terminals, a net that has no drawing yet is chained in sorted order instead of
// being joined piece by piece (see route).
const int manyTerminals = 64;

// The router's grid and how far a search for a way round may go: a way is
// looked for only where both elbows are blocked, and a project of thousands
// of parts is routed when opened.
const qreal routeGrid = 10;
// A turn adds this to the step's cost of 1, so one corner fewer is worth three extra steps.
const qreal cornerCost = 3;    // in steps
const int searchMargin = 12;   // grid steps beyond the two ends
const int maxSearchSpan = 400; // grid steps between the ends
// Each search stops after expanding this many states, even when budget remains.
const int maxExpansions = 3000;
// All the searches made with one clearance (a project opened) share a
// bound: past it, blocked elbows stay as they are.
const int searchBudget = 150000;
// A terminal at a lead's end lies up to a pen's width inside its body.
const qint64 slack = 100;
// Bodies are found by the square of the grid they are in.
const qint64 bucketSize = 8000;
// A bucket is 8000 hundredths, or 80 units, wide. A body spanning more than 64 bucket steps on
// either axis (about 5120 units) is skipped by the Clearance constructor.
const qint64 maxBucketSpan = 64;

// Rounds toward minus infinity, so -1 falls in bucket -1 rather than the 0 that plain division
// gives. For example, -8001 gives -2 and 7999 gives 0.
qint64 bucketOf(qint64 v)
{
    return v >= 0 ? v / bucketSize : -((-v + bucketSize - 1) / bucketSize);
}

// Packs a bucket pair into one hash key, with x in the high 32 bits and the low 32 bits of y below
// it. Pairs stay distinct while both values fit in 32 bits.
qint64 bucketKey(qint64 bx, qint64 by)
{
    // Shifted unsigned: a bucket left or above the origin is negative.
    return qint64((quint64(bx) << 32) ^ (quint64(by) & 0xffffffffu));
}

// Rounds to a whole number of hundredths; every comparison of points in this file goes through it.
qint64 unit(qreal v)
{
    return qRound64(v * scale);
}

Key keyOf(const QPointF &p)
{
    return {unit(p.x()), unit(p.y())};
}

QPointF pointOf(qint64 x, qint64 y)
{
    return QPointF(x / scale, y / scale);
}

// Compared in hundredths, so a segment whose ends differ in y by less than about 0.005 counts as
// horizontal.
bool isHorizontal(const QLineF &s)
{
    return unit(s.p1().y()) == unit(s.p2().y());
}

bool isVertical(const QLineF &s)
{
    return unit(s.p1().x()) == unit(s.p2().x());
}

// Counts how many segment ends meet at each point: 1 marks a loose end, and 3 or more marks a
// junction.
QHash<Key, int> degrees(const QList<QLineF> &segments)
{
    QHash<Key, int> degree;
    for (const QLineF &s : segments) {
        ++degree[keyOf(s.p1())];
        ++degree[keyOf(s.p2())];
    }
    return degree;
}

// Orders segments by their first end, then by their second, both in hundredths. This gives
// normalized a stable output order.
bool lessSegment(const QLineF &a, const QLineF &b)
{
    const auto ka = std::make_tuple(unit(a.p1().x()), unit(a.p1().y()), unit(a.p2().x()), unit(a.p2().y()));
    const auto kb = std::make_tuple(unit(b.p1().x()), unit(b.p1().y()), unit(b.p2().x()), unit(b.p2().y()));
    return ka < kb;
}

// The point of the segment nearest to p.
QPointF clampTo(const QLineF &s, const QPointF &p)
{
    // For a horizontal or vertical segment the clamping box is the segment itself, so the result
    // lies on it.
    const qreal x = std::clamp(p.x(), std::min(s.p1().x(), s.p2().x()), std::max(s.p1().x(), s.p2().x()));
    const qreal y = std::clamp(p.y(), std::min(s.p1().y(), s.p2().y()), std::max(s.p1().y(), s.p2().y()));
    return QPointF(x, y);
}

// Disjoint sets over the dense indices that add hands out. Each find halves the path it climbs, so
// repeated lookups stay short.
class UnionFind
{
public:
    int find(int i)
    {
        while (parent.at(i) != i) {
            parent[i] = parent.at(parent.at(i));
            i = parent.at(i);
        }
        return i;
    }
    int add()
    {
        parent.append(int(parent.size()));
        return int(parent.size()) - 1;
    }
    // Points a's root at b's root; no rank is kept.
    void join(int a, int b) { parent[find(a)] = find(b); }

private:
    QList<int> parent;
};

} // namespace

// Two points are the same when they round to the same hundredths.
bool HostWireRouter::samePoint(const QPointF &a, const QPointF &b)
{
    return keyOf(a) == keyOf(b);
}

// Breaks each polyline into consecutive segments and passes them to normalized. A wire with a
// single point adds nothing.
QList<QLineF> HostWireRouter::segments(const QList<QPolygonF> &wires, const QList<QPointF> &stops)
{
    QList<QLineF> raw;
    for (const QPolygonF &wire : wires) {
        for (int i = 1; i < wire.size(); ++i)
            raw.append(QLineF(wire.at(i - 1), wire.at(i)));
    }
    return normalized(raw, stops);
}

QList<QLineF> HostWireRouter::normalized(const QList<QLineF> &segments, const QList<QPointF> &stops)
{
    // Intervals per line: horizontal ones by their y, vertical ones by their x.
    QMap<qint64, QList<QPair<qint64, qint64>>> rows;
    QMap<qint64, QList<QPair<qint64, qint64>>> columns;
    QList<Key> ends;
    const auto add = [&](const QPointF &a, const QPointF &b) {
        const Key ka = keyOf(a);
        const Key kb = keyOf(b);
        // A piece whose ends fall in the same hundredth is dropped.
        if (ka == kb)
            return;
        // Ends stay points that others may meet at, even inside a run that
        // collinear pieces make one.
        ends.append(ka);
        ends.append(kb);
        // Diagonals are split before they get here, so a piece that is not a row is a column.
        if (ka.second == kb.second)
            rows[ka.second].append({std::min(ka.first, kb.first), std::max(ka.first, kb.first)});
        else
            columns[ka.first].append({std::min(ka.second, kb.second), std::max(ka.second, kb.second)});
    };
    for (const QLineF &s : segments) {
        // Segments with an infinite or NaN coordinate are dropped.
        if (!qIsFinite(s.x1()) || !qIsFinite(s.y1()) || !qIsFinite(s.x2()) || !qIsFinite(s.y2()))
            continue;
        if (isHorizontal(s) || isVertical(s)) {
            add(s.p1(), s.p2());
        } else {
            // A diagonal bends horizontally first: (0,0)-(10,20) becomes (0,0)-(10,0) and
            // (10,0)-(10,20).
            const QPointF corner(s.p2().x(), s.p1().y());
            add(s.p1(), corner);
            add(corner, s.p2());
        }
    }
    const auto merge = [](QList<QPair<qint64, qint64>> &list) {
        std::sort(list.begin(), list.end());
        QList<QPair<qint64, qint64>> merged;
        for (const auto &interval : std::as_const(list)) {
            // Intervals that overlap or merely touch are merged, so [0,1000] and [1000,2000]
            // become [0,2000].
            if (!merged.isEmpty() && interval.first <= merged.last().second)
                merged.last().second = std::max(merged.last().second, interval.second);
            else
                merged.append(interval);
        }
        list = merged;
    };
    // Every end and stop, by the line it may split: by y for rows, by x for columns.
    QHash<qint64, QList<qint64>> onRow;
    QHash<qint64, QList<qint64>> onColumn;
    // Registers a point on both its row and its column, so it cuts whichever horizontal or
    // vertical run passes through it.
    const auto vertex = [&](qint64 x, qint64 y) {
        onRow[y].append(x);
        onColumn[x].append(y);
    };
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        merge(it.value());
        for (const auto &interval : std::as_const(it.value())) {
            vertex(interval.first, it.key());
            vertex(interval.second, it.key());
        }
    }
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        merge(it.value());
        for (const auto &interval : std::as_const(it.value())) {
            vertex(it.key(), interval.first);
            vertex(it.key(), interval.second);
        }
    }
    for (const Key &end : std::as_const(ends))
        vertex(end.first, end.second);
    // Stops cut runs too, which puts a terminal lying mid-wire at a segment end.
    for (const QPointF &stop : stops) {
        if (qIsFinite(stop.x()) && qIsFinite(stop.y()))
            vertex(unit(stop.x()), unit(stop.y()));
    }
    // Sorting lets split binary-search the cuts, and removing duplicates keeps it from emitting
    // zero-length pieces.
    for (auto &list : onRow) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    for (auto &list : onColumn) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    QList<QLineF> out;
    const auto split = [&](qint64 from, qint64 to, const QList<qint64> &cuts, auto make) {
        qint64 at = from;
        // Only cuts strictly between from and to count; the interval's own ends are not cuts.
        for (auto it = std::upper_bound(cuts.begin(), cuts.end(), from); it != cuts.end() && *it < to; ++it) {
            out.append(make(at, *it));
            at = *it;
        }
        out.append(make(at, to));
    };
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const qint64 y = it.key();
        for (const auto &interval : it.value())
            split(interval.first, interval.second, onRow.value(y),
                  [y](qint64 a, qint64 b) { return QLineF(pointOf(a, y), pointOf(b, y)); });
    }
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const qint64 x = it.key();
        for (const auto &interval : it.value())
            split(interval.first, interval.second, onColumn.value(x),
                  [x](qint64 a, qint64 b) { return QLineF(pointOf(x, a), pointOf(x, b)); });
    }
    // The output depends only on the set of input pieces, so the same drawing given in any order
    // normalizes to the same list.
    std::sort(out.begin(), out.end(), lessSegment);
    return out;
}

// Chains segments back into polylines. A chain starts and ends at breaks, which are points where
// other than two segments meet, or stops. It runs through plain bends and straight points. Breaks
// are walked in sorted key order so the result repeats from run to run. The segments left over
// after that form closed loops.
QList<QPolygonF> HostWireRouter::wires(const QList<QLineF> &segments, const QList<QPointF> &stops)
{
    QHash<Key, QList<int>> at;
    for (int i = 0; i < segments.size(); ++i) {
        at[keyOf(segments.at(i).p1())].append(i);
        at[keyOf(segments.at(i).p2())].append(i);
    }
    QSet<Key> stopKeys;
    for (const QPointF &stop : stops)
        stopKeys.insert(keyOf(stop));
    // A point of degree 1, a point of degree 3 or more, or a stop ends a chain.
    const auto isBreak = [&](const Key &k) { return at.value(k).size() != 2 || stopKeys.contains(k); };
    QList<bool> used(segments.size(), false);
    QList<QPolygonF> out;
    const auto walk = [&](const QPointF &start, int first) {
        QPolygonF wire{start};
        QPointF here = start;
        int segment = first;
        while (segment >= 0) {
            used[segment] = true;
            const QLineF &s = segments.at(segment);
            // Moves to the end of the segment that is away from where the walk stands.
            here = samePoint(s.p1(), here) ? s.p2() : s.p1();
            // A straight run through a point is one step.
            if (wire.size() >= 2) {
                const QPointF &a = wire.at(wire.size() - 2);
                const QPointF &b = wire.last();
                const bool column = unit(a.x()) == unit(b.x()) && unit(b.x()) == unit(here.x());
                const bool row = unit(a.y()) == unit(b.y()) && unit(b.y()) == unit(here.y());
                if (column || row)
                    wire.removeLast();
            }
            wire.append(here);
            const Key k = keyOf(here);
            segment = -1;
            if (isBreak(k))
                break;
            // At a point that is not a break exactly two segments meet, and one was just used, so
            // at most one unused segment continues the chain.
            for (int next : at.value(k)) {
                if (!used.at(next)) {
                    segment = next;
                    break;
                }
            }
        }
        out.append(wire);
    };
    QList<Key> breaks;
    for (auto it = at.cbegin(); it != at.cend(); ++it) {
        if (isBreak(it.key()))
            breaks.append(it.key());
    }
    std::sort(breaks.begin(), breaks.end());
    // One chain leaves each break per unused segment there. A chain that reaches another break
    // marks its segments as used, so it is not walked again from the far end.
    for (const Key &k : std::as_const(breaks)) {
        for (int i : at.value(k)) {
            if (!used.at(i))
                walk(pointOf(k.first, k.second), i);
        }
    }
    // Closed loops are all that is left.
    for (int i = 0; i < segments.size(); ++i) {
        // Each remaining segment starts a loop that runs until it comes back around, so the
        // polygon ends on its first point.
        if (!used.at(i))
            walk(segments.at(i).p1(), i);
    }
    return out;
}

// Joins a to b horizontally and then vertically, with the corner at (b.x, a.y); (0,0) to (10,20)
// bends at (10,0). When the two points share a row or a column, the corner coincides with an end
// and one straight piece is returned.
QPolygonF HostWireRouter::elbow(const QPointF &a, const QPointF &b)
{
    const QPointF corner(b.x(), a.y());
    if (samePoint(corner, a) || samePoint(corner, b))
        return QPolygonF{a, b};
    return QPolygonF{a, corner, b};
}

// Threads the points with elbows and skips repeats, so points in any direction give a polyline of
// horizontal and vertical pieces.
QPolygonF HostWireRouter::path(const QList<QPointF> &points)
{
    QPolygonF out;
    for (const QPointF &p : points) {
        if (out.isEmpty()) {
            out.append(p);
            continue;
        }
        if (samePoint(out.last(), p))
            continue;
        const QPolygonF step = elbow(out.last(), p);
        for (int i = 1; i < step.size(); ++i)
            out.append(step.at(i));
    }
    return out;
}

// Returns p itself when there are no segments; on a tie, the earliest segment wins.
QPointF HostWireRouter::nearestPoint(const QList<QLineF> &segments, const QPointF &p)
{
    QPointF best = p;
    qreal bestDistance = std::numeric_limits<qreal>::infinity();
    for (const QLineF &s : segments) {
        const QPointF q = clampTo(s, p);
        const qreal distance = std::hypot(q.x() - p.x(), q.y() - p.y());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = q;
        }
    }
    return best;
}

// True when p lies on the segment, to within rounding.
bool HostWireRouter::touches(const QLineF &segment, const QPointF &p)
{
    return samePoint(clampTo(segment, p), p);
}

// Returns the points where three or more segment ends meet, in sorted order. A T counts only after
// normalized has cut the through run at it.
QList<QPointF> HostWireRouter::junctions(const QList<QLineF> &segments)
{
    const QHash<Key, int> degree = degrees(segments);
    QList<Key> keys;
    for (auto it = degree.cbegin(); it != degree.cend(); ++it) {
        if (it.value() >= 3)
            keys.append(it.key());
    }
    std::sort(keys.begin(), keys.end());
    QList<QPointF> out;
    for (const Key &k : std::as_const(keys))
        out.append(pointOf(k.first, k.second));
    return out;
}

// Splits the segments into connected groups of indices, with each segment joining its two ends'
// sets. Groups come in the order of their first segment, and the indices within each group ascend.
QList<QList<int>> HostWireRouter::groups(const QList<QLineF> &segments)
{
    UnionFind sets;
    QHash<Key, int> setOf;
    const auto setAt = [&](const QPointF &p) {
        const Key k = keyOf(p);
        auto it = setOf.find(k);
        if (it == setOf.end())
            it = setOf.insert(k, sets.add());
        return it.value();
    };
    for (const QLineF &s : segments)
        sets.join(setAt(s.p1()), setAt(s.p2()));
    QList<QList<int>> out;
    QHash<int, int> groupOf; // set root -> index into out
    for (int i = 0; i < segments.size(); ++i) {
        const int root = sets.find(setAt(segments.at(i).p1()));
        auto it = groupOf.find(root);
        if (it == groupOf.end()) {
            it = groupOf.insert(root, int(out.size()));
            out.append(QList<int>());
        }
        out[it.value()].append(i);
    }
    return out;
}

// Repeatedly drops every segment that has a loose end (one shared with no other segment and not an
// anchor) until nothing changes, which trims dangling branches back to a junction or an anchor. A
// path between anchors stays. A loop stays too, because all its points have degree 2.
QList<QLineF> HostWireRouter::prune(const QList<QLineF> &segments, const QList<QPointF> &anchors)
{
    QSet<Key> held;
    for (const QPointF &a : anchors)
        held.insert(keyOf(a));
    QList<QLineF> kept = segments;
    for (;;) {
        const QHash<Key, int> degree = degrees(kept);
        const auto loose = [&](const QPointF &p) {
            const Key k = keyOf(p);
            return degree.value(k) == 1 && !held.contains(k);
        };
        const qsizetype before = kept.size();
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&](const QLineF &s) { return loose(s.p1()) || loose(s.p2()); }),
                   kept.end());
        if (kept.size() == before)
            return kept;
    }
}

// Blocks nothing, but still carries the full search budget.
HostWireRouter::Clearance::Clearance()
    : m_budget(searchBudget)
{
}

// Points are indexed per row and per column for blocks. Each body is listed in every 80-unit
// bucket it covers.
HostWireRouter::Clearance::Clearance(const QList<QPointF> &points, const QList<QRectF> &bodies)
    : m_budget(searchBudget)
{
    for (const QPointF &p : points) {
        m_rows[unit(p.y())].append(unit(p.x()));
        m_columns[unit(p.x())].append(unit(p.y()));
    }
    for (const QRectF &r : bodies) {
        // Bodies with a non-finite edge or no area are ignored.
        if (!qIsFinite(r.left()) || !qIsFinite(r.top()) || !qIsFinite(r.right()) || !qIsFinite(r.bottom())
            || r.isEmpty()) {
            continue;
        }
        const QRectF n = r.normalized();
        const Body body{unit(n.left()), unit(n.top()), unit(n.right()), unit(n.bottom())};
        // A body larger than the drawing could hold (a damaged file) would
        // take a bucket per grid square: it blocks nothing rather.
        if (bucketOf(body.right) - bucketOf(body.left) > maxBucketSpan
            || bucketOf(body.bottom) - bucketOf(body.top) > maxBucketSpan) {
            continue;
        }
        const int index = int(m_bodies.size());
        m_bodies.append(body);
        for (qint64 bx = bucketOf(body.left); bx <= bucketOf(body.right); ++bx) {
            for (qint64 by = bucketOf(body.top); by <= bucketOf(body.bottom); ++by)
                m_buckets[bucketKey(bx, by)].append(index);
        }
    }
}

// A segment is blocked when it runs into a body or passes through a stored point that is not in
// allowed; points at the segment's own ends count. For example, (0,0)-(30,0) with a point at
// (10,0) is blocked unless (10,0) is allowed.
bool HostWireRouter::Clearance::blocks(const QLineF &segment, const QList<QPointF> &allowed) const
{
    if (crossesBody(segment))
        return true;
    const bool horizontal = isHorizontal(segment);
    const qint64 line = horizontal ? unit(segment.p1().y()) : unit(segment.p1().x());
    const auto found = (horizontal ? m_rows : m_columns).constFind(line);
    if (found == (horizontal ? m_rows : m_columns).constEnd())
        return false;
    const qint64 a = horizontal ? unit(segment.p1().x()) : unit(segment.p1().y());
    const qint64 b = horizontal ? unit(segment.p2().x()) : unit(segment.p2().y());
    for (const qint64 at : found.value()) {
        if (at < std::min(a, b) || at > std::max(a, b))
            continue;
        const QPointF point = horizontal ? pointOf(at, line) : pointOf(line, at);
        if (std::none_of(allowed.cbegin(), allowed.cend(), [&](const QPointF &p) { return samePoint(p, point); }))
            return true;
    }
    return false;
}

// Only horizontal and vertical segments are checked. Only the buckets along the segment's own line
// of buckets are looked at, which is enough because each body is listed in every bucket it covers.
// A body counts when the line lies within its extent across and the overlap along is over slack,
// so a wire ending 1 unit inside a body passes and one ending 1.01 units inside does not.
bool HostWireRouter::Clearance::crossesBody(const QLineF &segment) const
{
    if (m_bodies.isEmpty())
        return false;
    const bool horizontal = isHorizontal(segment);
    if (!horizontal && !isVertical(segment))
        return false;
    const qint64 line = horizontal ? unit(segment.p1().y()) : unit(segment.p1().x());
    const qint64 a = horizontal ? std::min(unit(segment.p1().x()), unit(segment.p2().x()))
                                : std::min(unit(segment.p1().y()), unit(segment.p2().y()));
    const qint64 b = horizontal ? std::max(unit(segment.p1().x()), unit(segment.p2().x()))
                                : std::max(unit(segment.p1().y()), unit(segment.p2().y()));
    const qint64 lineBucket = bucketOf(line);
    for (qint64 along = bucketOf(a); along <= bucketOf(b); ++along) {
        const auto found = m_buckets.constFind(horizontal ? bucketKey(along, lineBucket) : bucketKey(lineBucket, along));
        if (found == m_buckets.constEnd())
            continue;
        for (const int index : found.value()) {
            const Body &body = m_bodies.at(index);
            const qint64 across0 = horizontal ? body.top : body.left;
            const qint64 across1 = horizontal ? body.bottom : body.right;
            if (line < across0 || line > across1)
                continue;
            const qint64 from = std::max(a, horizontal ? body.left : body.top);
            const qint64 to = std::min(b, horizontal ? body.right : body.bottom);
            if (to - from > slack)
                return true;
        }
    }
    return false;
}

QPolygonF HostWireRouter::search(const QPointF &a, const QPointF &b, const QList<QPointF> &allowed,
                                 const Clearance &clearance)
{
    // A* over the grid points through a, a state being a point and the way
    // it was entered; a corner costs as much as a few steps, so the way found
    // has few. The goal is any point in line with b from which the straight
    // run to b is clear (b need not be on a's grid).
    if (!qIsFinite(a.x()) || !qIsFinite(a.y()) || !qIsFinite(b.x()) || !qIsFinite(b.y()))
        return {};
    const int dx[4] = {1, 0, -1, 0};
    const int dy[4] = {0, 1, 0, -1};
    // Grid coordinates are whole steps from a, so every point searched lies on a's 10-unit grid.
    const auto pointAt = [&](int ix, int iy) { return QPointF(a.x() + ix * routeGrid, a.y() + iy * routeGrid); };
    // Packs grid x, grid y and direction into one key; the direction takes the two low bits that
    // the shift by 2 leaves free.
    const auto stateKey = [](int ix, int iy, int dir) {
        return (quint64(quint32(ix)) << 34) ^ (quint64(quint32(iy)) << 2) ^ quint64(dir);
    };
    // Gives the Manhattan distance to b in steps, plus one corner's cost when the point shares
    // neither b's row nor its column.
    const auto estimate = [&](int ix, int iy) {
        const QPointF p = pointAt(ix, iy);
        const qreal steps = (std::abs(p.x() - b.x()) + std::abs(p.y() - b.y())) / routeGrid;
        const bool inLine = unit(p.x()) == unit(b.x()) || unit(p.y()) == unit(b.y());
        return steps + (inLine ? 0 : cornerCost);
    };
    // A point is a goal when it is b, or when it shares b's row or column and the straight run to
    // b is clear. That last run is added to the way but not to the cost.
    const auto reaches = [&](const QPointF &p) {
        if (samePoint(p, b))
            return true;
        if (unit(p.x()) != unit(b.x()) && unit(p.y()) != unit(b.y()))
            return false;
        return !clearance.blocks(QLineF(p, b), allowed);
    };
    // The box searched: the two ends with room to go round what is between.
    const int spanX = int(std::abs(b.x() - a.x()) / routeGrid);
    const int spanY = int(std::abs(b.y() - a.y()) / routeGrid);
    const int lowX = (b.x() < a.x() ? -spanX : 0) - searchMargin;
    const int highX = (b.x() < a.x() ? 0 : spanX) + searchMargin;
    const int lowY = (b.y() < a.y() ? -spanY : 0) - searchMargin;
    const int highY = (b.y() < a.y() ? 0 : spanY) + searchMargin;
    // Ends that are too far apart, or a budget already used up, give an empty way.
    if (spanX > maxSearchSpan || spanY > maxSearchSpan || clearance.m_budget <= 0)
        return {};

    struct State
    {
        int ix, iy, dir;
        qreal cost;
        quint64 from; // the state this one was entered from; its own key at the start
    };
    struct Open
    {
        qreal priority;
        qreal cost;
        quint64 key;
        // Reversed so that std::priority_queue, which is a max-heap, pops the lowest priority
        // first.
        bool operator<(const Open &o) const { return priority > o.priority; } // least first
    };
    std::unordered_map<quint64, State> states;
    std::priority_queue<Open> open;
    // The start has no way in: every first step is free of a corner.
    for (int dir = 0; dir < 4; ++dir) {
        const quint64 key = stateKey(0, 0, dir);
        states[key] = State{0, 0, dir, 0, key};
        open.push({estimate(0, 0), 0, key});
    }
    std::unordered_set<quint64> closed;
    int expanded = 0;
    // Expands at most maxExpansions states, and no more than what is left of the shared budget.
    const int most = std::min(maxExpansions, clearance.m_budget);
    // Charges the states expanded to the clearance's budget on every return, whether or not a way
    // was found.
    struct Spend
    {
        const Clearance &clearance;
        const int &expanded;
        ~Spend() { clearance.m_budget -= expanded; }
    } spend{clearance, expanded};
    while (!open.empty() && expanded < most) {
        const Open top = open.top();
        open.pop();
        // A key can be queued several times with falling costs; only its first pop, the cheapest,
        // is expanded.
        if (closed.count(top.key))
            continue;
        closed.insert(top.key);
        ++expanded;
        const State here = states.at(top.key);
        const QPointF p = pointAt(here.ix, here.iy);
        if (reaches(p)) {
            // Rebuilds the way backwards from b through each state's from key; the start state
            // points to itself, which ends the loop.
            QPolygonF way{b};
            quint64 key = top.key;
            for (;;) {
                const State &s = states.at(key);
                const QPointF q = pointAt(s.ix, s.iy);
                if (!samePoint(q, way.last()))
                    way.append(q);
                if (s.from == key)
                    break;
                key = s.from;
            }
            std::reverse(way.begin(), way.end());
            // Straight runs through a point are one step.
            QPolygonF out;
            for (const QPointF &q : std::as_const(way)) {
                if (out.size() >= 2) {
                    const QPointF &u = out.at(out.size() - 2);
                    const QPointF &v = out.last();
                    if ((unit(u.x()) == unit(v.x()) && unit(v.x()) == unit(q.x()))
                        || (unit(u.y()) == unit(v.y()) && unit(v.y()) == unit(q.y()))) {
                        out.removeLast();
                    }
                }
                out.append(q);
            }
            return out;
        }
        for (int dir = 0; dir < 4; ++dir) {
            // The start's four states carry made-up directions, so they are exempt from this
            // check.
            if (dir == (here.dir + 2) % 4 && !(here.ix == 0 && here.iy == 0))
                continue; // no turning back
            const int nx = here.ix + dx[dir];
            const int ny = here.iy + dy[dir];
            if (nx < lowX || nx > highX || ny < lowY || ny > highY)
                continue;
            const quint64 key = stateKey(nx, ny, dir);
            if (closed.count(key))
                continue;
            // Each step costs 1, plus cornerCost when the direction changes; the first step from
            // the start pays no corner.
            const qreal cost = here.cost + 1 + (dir == here.dir || (here.ix == 0 && here.iy == 0) ? 0 : cornerCost);
            const auto known = states.find(key);
            // A state already reached at no greater cost is not replaced.
            if (known != states.end() && known->second.cost <= cost)
                continue;
            // The caller's allowed points let the way pass through the terminals it joins.
            if (clearance.blocks(QLineF(p, pointAt(nx, ny)), allowed))
                continue;
            states[key] = State{nx, ny, dir, cost, top.key};
            open.push({cost + estimate(nx, ny), cost, key});
        }
    }
    return {};
}

// Joins every terminal to the drawing in list order, so that order shapes the result. Terminals
// already on the drawing are skipped. With an empty drawing, the first terminal becomes the start
// and the next one joins it; after that, each joins the nearest point of what is drawn so far.
// With a clearance, a blocked elbow tries the vertical-first elbow and then a search. When both
// fail, the blocked elbow is drawn anyway.
QList<QLineF> HostWireRouter::route(const QList<QLineF> &segments, const QList<QPointF> &terminals,
                                    const Clearance *clearance)
{
    // Cutting at the terminals first makes a terminal in the middle of a wire count as on the
    // drawing.
    QList<QLineF> drawn = normalized(segments, terminals);
    const auto onDrawing = [&](const QPointF &p) {
        return std::any_of(drawn.cbegin(), drawn.cend(), [&](const QLineF &s) { return touches(s, p); });
    };
    bool changed = false;
    QList<QPointF> start;
    if (drawn.isEmpty() && terminals.size() > manyTerminals) {
        // A large net drawn afresh runs from left to right, each terminal
        // to the one before: a search of the drawing for each would take
        // the square of their number.
        QList<QPointF> sorted = terminals;
        // Sorted by x and then y in hundredths; each terminal is elbowed to the one before it,
        // with no clearance checks.
        std::sort(sorted.begin(), sorted.end(), [](const QPointF &a, const QPointF &b) {
            return keyOf(a) < keyOf(b);
        });
        for (int i = 1; i < sorted.size(); ++i) {
            const QPolygonF step = elbow(sorted.at(i), sorted.at(i - 1));
            for (int k = 1; k < step.size(); ++k)
                drawn.append(QLineF(step.at(k - 1), step.at(k)));
        }
        return normalized(drawn, terminals);
    }
    for (const QPointF &t : terminals) {
        if (onDrawing(t))
            continue;
        QPointF target;
        if (!drawn.isEmpty()) {
            target = nearestPoint(drawn, t);
        } else if (!start.isEmpty()) {
            target = start.first();
        } else {
            start.append(t);
            continue;
        }
        if (samePoint(target, t))
            continue;
        QPolygonF step = elbow(t, target);
        // Called only after clearance has been checked for null.
        const auto blocked = [&](const QPolygonF &path) {
            for (int i = 1; i < path.size(); ++i) {
                if (clearance->blocks(QLineF(path.at(i - 1), path.at(i)), terminals))
                    return true;
            }
            return false;
        };
        if (clearance && blocked(step)) {
            // Vertically first: the same corner, the other way round.
            QPolygonF other = elbow(target, t);
            std::reverse(other.begin(), other.end());
            if (!blocked(other)) {
                step = other;
            } else {
                // The search can return nothing (the ends are too far apart, the budget is spent,
                // or no way is found within its limits); the blocked elbow is then kept.
                const QPolygonF round = search(t, target, terminals, *clearance);
                if (!round.isEmpty())
                    step = round;
            }
        }
        for (int i = 1; i < step.size(); ++i)
            drawn.append(QLineF(step.at(i - 1), step.at(i)));
        changed = true;
    }
    // An unchanged drawing is already normalized.
    return changed ? normalized(drawn, terminals) : drawn;
}

// Bounds the area where route would draw with a clearance. The result is an empty rect when
// nothing would be joined, or when a large fresh net would be chained without checks. Otherwise it
// is the box of the drawing and the terminals, grown on each side.
QRectF HostWireRouter::routeReach(const QList<QLineF> &segments, const QList<QPointF> &terminals)
{
    const QList<QLineF> drawn = normalized(segments, terminals);
    if (drawn.isEmpty() && terminals.size() > manyTerminals)
        return {};
    const auto onDrawing = [&](const QPointF &p) {
        return std::any_of(drawn.cbegin(), drawn.cend(), [&](const QLineF &s) { return touches(s, p); });
    };
    // An empty drawing needs two terminals before anything is joined. Otherwise a join happens
    // when any terminal is off the drawing.
    const bool joins = drawn.isEmpty() ? terminals.size() >= 2 : !std::all_of(terminals.cbegin(), terminals.cend(), onDrawing);
    if (!joins)
        return {};
    // Each join runs within the box of what it joins (a terminal and the
    // nearest point of the drawing); a search goes searchMargin steps past
    // it, and a point a hundredth outside still counts on its grid line.
    qreal left = std::numeric_limits<qreal>::max(), top = left;
    qreal right = std::numeric_limits<qreal>::lowest(), bottom = right;
    const auto take = [&](const QPointF &p) {
        if (!qIsFinite(p.x()) || !qIsFinite(p.y()))
            return;
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    for (const QLineF &s : drawn) {
        take(s.p1());
        take(s.p2());
    }
    for (const QPointF &t : terminals)
        take(t);
    if (left > right || top > bottom) {
        // Nothing to place it by (a damaged drawing): the whole plane.
        const qreal far = 1e12;
        return QRectF(QPointF(-far, -far), QPointF(far, far));
    }
    // (12 + 1) × 10 gives 130 units on each side.
    const qreal room = (searchMargin + 1) * routeGrid;
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-room, -room, room, room);
}

// Carries a drawing along with moved terminals, where each move pairs an old point with a new one.
// The drawing is first cut at every terminal and moved point. A group whose terminals all moved by
// one offset shifts whole. Otherwise a segment with a moved end is re-bent into an L.
QList<QLineF> HostWireRouter::follow(const QList<QLineF> &segments, const QList<QPair<QPointF, QPointF>> &moves,
                                     const QList<QPointF> &terminals)
{
    QHash<Key, QPointF> moved;
    QList<QPointF> stops = terminals;
    for (const auto &move : moves) {
        // A move to the same point is ignored. Each moved point becomes a stop, so segments end
        // exactly there.
        if (samePoint(move.first, move.second))
            continue;
        moved.insert(keyOf(move.first), move.second);
        stops.append(move.first);
    }
    const QList<QLineF> split = normalized(segments, stops);
    if (moved.isEmpty())
        return split;
    // Groups whose terminals all moved by one offset move whole.
    QList<bool> carried(split.size(), false);
    for (const QList<int> &group : groups(split)) {
        QSet<Key> points;
        for (int i : group) {
            points.insert(keyOf(split.at(i).p1()));
            points.insert(keyOf(split.at(i).p2()));
        }
        bool any = false;
        bool alike = true;
        QPointF offset;
        for (const QPointF &t : terminals) {
            const Key k = keyOf(t);
            // Only terminals on this group decide; one that stayed put stops the group from moving
            // whole.
            if (!points.contains(k))
                continue;
            const auto it = moved.constFind(k);
            if (it == moved.constEnd()) {
                alike = false;
                break;
            }
            const QPointF by = it.value() - t;
            if (any && !samePoint(by, offset))
                alike = false;
            offset = by;
            any = true;
        }
        // A group with no terminal on it, or whose terminals moved by different offsets, is not
        // carried, and its segments bend below instead.
        if (!any || !alike)
            continue;
        for (int i : group)
            carried[i] = true;
        // The group's other points move with it, so a wire between two
        // moved elements keeps its shape.
        for (const Key &k : std::as_const(points)) {
            if (!moved.contains(k))
                moved.insert(k, pointOf(k.first, k.second) + offset);
        }
    }
    QList<QLineF> out;
    for (int i = 0; i < split.size(); ++i) {
        const QLineF &s = split.at(i);
        const auto ma = moved.constFind(keyOf(s.p1()));
        const auto mb = moved.constFind(keyOf(s.p2()));
        const QPointF a = ma != moved.constEnd() ? ma.value() : s.p1();
        const QPointF b = mb != moved.constEnd() ? mb.value() : s.p2();
        // A segment is shifted straight when it is carried, when neither end moved, or when both
        // ends moved by the same offset.
        if (carried.at(i) || (ma == moved.constEnd() && mb == moved.constEnd())
            || (ma != moved.constEnd() && mb != moved.constEnd() && samePoint(a - s.p1(), b - s.p2()))) {
            out.append(QLineF(a, b));
            continue;
        }
        // The end that stayed keeps the segment's direction; the corner
        // takes the rest.
        const bool horizontal = isHorizontal(s);
        const bool aStays = ma == moved.constEnd();
        const QPointF fixed = aStays ? a : b;
        const QPointF free = aStays ? b : a;
        // For example, take the horizontal segment (0,0)-(20,0) with (20,0) moved to (30,10). The
        // fixed end is (0,0), the corner is (30,0) and the free end is (30,10).
        const QPointF corner = horizontal ? QPointF(free.x(), fixed.y()) : QPointF(fixed.x(), free.y());
        out.append(QLineF(fixed, corner));
        out.append(QLineF(corner, free));
    }
    // normalized removes zero-length and overlapping pieces left by the bends.
    return normalized(out, terminals);
}

// Shifts one segment across itself, a horizontal one only in y and a vertical one only in x. It
// adds joints from the old ends so the wires meeting there stay joined. For example, (0,0)-(20,0)
// moved by (5,10) becomes (0,10)-(20,10) plus (0,0)-(0,10) and (20,0)-(20,10). An index out of
// range, or a shift of zero, returns the list unchanged.
QList<QLineF> HostWireRouter::moveSegment(const QList<QLineF> &segments, int index, const QPointF &offset)
{
    if (index < 0 || index >= segments.size())
        return segments;
    const QLineF s = segments.at(index);
    const QPointF by = isHorizontal(s) ? QPointF(0, offset.y()) : QPointF(offset.x(), 0);
    if (samePoint(by, QPointF()))
        return segments;
    QList<QLineF> out = segments;
    out.removeAt(index);
    out.append(QLineF(s.p1() + by, s.p2() + by));
    out.append(QLineF(s.p1(), s.p1() + by));
    out.append(QLineF(s.p2(), s.p2() + by));
    return normalized(out);
}
