#pragma once

#include "subckthost_export.h"

#include <QGraphicsPathItem>

class HostRemovedTerminalItemPrivate;

// Where a terminal that its element no longer has was connected: a red
// cross on the element, named in its tool tip with the node it was on, so
// the user sees what to wire again. The scene keeps it until the user
// deletes it or draws a wire to it.
class SUBCKTHOST_EXPORT HostRemovedTerminalItem final : public QGraphicsPathItem
{
public:
    enum { Type = UserType + 4 };

    // symbolPosition: where the terminal was on the element's symbol; tag:
    // what placed the mark (an update), so the marks can go together.
    HostRemovedTerminalItem(const QPointF &symbolPosition, const QString &terminal, const QString &node,
                            const void *tag, QGraphicsItem *parent = nullptr);
    ~HostRemovedTerminalItem() override;
    HostRemovedTerminalItem(const HostRemovedTerminalItem &) = delete;
    HostRemovedTerminalItem &operator=(const HostRemovedTerminalItem &) = delete;

    QPointF symbolPosition() const;
    QString terminal() const;
    QString node() const;
    const void *tag() const;

    int type() const override { return Type; }
    // The whole square the cross spans, not only its strokes: easy to hit.
    QPainterPath shape() const override;

private:
    HostRemovedTerminalItemPrivate *const d;
};
