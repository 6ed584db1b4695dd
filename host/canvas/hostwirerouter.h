#pragma once

#include "subckthost_export.h"

#include <QHash>
#include <QLineF>
#include <QList>
#include <QPair>
#include <QPolygonF>
#include <QRectF>

// The geometry of a net's wires, apart from their drawing: every answer is
// made of horizontal and vertical segments. A net's wires are worked on as
// segments "in normal form": none of zero length, collinear ones that touch
// or overlap joined, and each split wherever a corner, an end or a stop (a
// terminal, a label) lies on it, so that segments meet only at their ends.
// Points closer than a hundredth are one point.
class SUBCKTHOST_EXPORT HostWireRouter final
{
public:
    static bool samePoint(const QPointF &a, const QPointF &b);

    // The segments of the wires in normal form, split at the stops too; a
    // step that is neither horizontal nor vertical goes horizontally first.
    static QList<QLineF> segments(const QList<QPolygonF> &wires, const QList<QPointF> &stops = {});
    static QList<QLineF> normalized(const QList<QLineF> &segments, const QList<QPointF> &stops = {});
    // Back to wires: segments joined end to end where just two meet and no
    // stop is. One drawing gives one list, whatever order it came in.
    static QList<QPolygonF> wires(const QList<QLineF> &segments, const QList<QPointF> &stops = {});

    // From a to b, horizontally first.
    static QPolygonF elbow(const QPointF &a, const QPointF &b);
    // Through the points in turn, an elbow between each two.
    static QPolygonF path(const QList<QPointF> &points);
    // The point of the segments nearest to p; p when there are none.
    static QPointF nearestPoint(const QList<QLineF> &segments, const QPointF &p);
    // Whether p lies on the segment, its ends included.
    static bool touches(const QLineF &segment, const QPointF &p);

    // Where three or more segment ends meet.
    static QList<QPointF> junctions(const QList<QLineF> &segments);
    // The segments in connected groups (indexes into segments, each group
    // in increasing order, groups in the order of their first segment).
    static QList<QList<int>> groups(const QList<QLineF> &segments);

    // Takes away, again and again, a segment with an end that no other
    // segment and no anchor holds.
    static QList<QLineF> prune(const QList<QLineF> &segments, const QList<QPointF> &anchors);
    // What new wires keep clear of: the terminals of other nets (a wire run
    // through one reads as a connection), found by their row and column, and
    // the bodies of parts (a wire through a symbol reads as part of it),
    // found by the square buckets of the grid they cover.
    class SUBCKTHOST_EXPORT Clearance
    {
    public:
        Clearance();
        explicit Clearance(const QList<QPointF> &points, const QList<QRectF> &bodies = {});
        // Whether the segment runs through one of the points not in allowed,
        // or into a body or along its outline (a terminal on a lead's end,
        // a pen's width inside its body, may be left straight outwards).
        bool blocks(const QLineF &segment, const QList<QPointF> &allowed) const;
        bool crossesBody(const QLineF &segment) const;

    private:
        struct Body
        {
            qint64 left, top, right, bottom;
        };
        QHash<qint64, QList<qint64>> m_rows;    // y -> the xs on it
        QHash<qint64, QList<qint64>> m_columns; // x -> the ys on it
        QList<Body> m_bodies;
        QHash<qint64, QList<int>> m_buckets; // bucket -> indexes into m_bodies
        mutable int m_budget;                // search steps left, shared by every search with it
        friend class HostWireRouter;
    };
    // Joins each terminal not on the segments to them (to the nearest point)
    // with an elbow; with no segments, the first terminal starts the net.
    // Of an elbow's two ways round the corner, the horizontal first unless
    // only the other keeps clear; when neither does, a bounded search on the
    // grid finds a way round with few corners, and the horizontal elbow
    // stays when it finds none.
    static QList<QLineF> route(const QList<QLineF> &segments, const QList<QPointF> &terminals,
                               const Clearance *clearance = nullptr);
    // The part of the drawing route() may look at for these: the wires and
    // terminals with the room a search for a way round takes. Null when
    // route() joins nothing (every terminal is on the segments) and so asks
    // no clearance at all.
    static QRectF routeReach(const QList<QLineF> &segments, const QList<QPointF> &terminals);
    // The clear way from a to b on the grid through a, with few corners; an
    // empty polygon when the bounded search finds none.
    static QPolygonF search(const QPointF &a, const QPointF &b, const QList<QPointF> &allowed,
                            const Clearance &clearance);
    // The segments after the points moved (from, to), the other points
    // staying: a group whose only terminals all moved alike moves along; a
    // segment with one end moved gets a corner so it stays straight; every
    // point keeps what it was joined to.
    static QList<QLineF> follow(const QList<QLineF> &segments, const QList<QPair<QPointF, QPointF>> &moves,
                                const QList<QPointF> &terminals);
    // The segment at index moved across itself by offset (its component
    // along the segment is dropped), joined back to where its ends were.
    static QList<QLineF> moveSegment(const QList<QLineF> &segments, int index, const QPointF &offset);
};
