/*
 * Lets a caller draw the items of a combo box's drop-down list. SetComboOwnerDraw installs a
 * delegate that holds the draw function and the item height. Qt asks its sizeHint for an item's
 * size and calls paint, which runs the function on a canvas over a temporary image and copies that
 * image into the list.
 */
#include "platform/gui/combo_owner_draw.h"

#include "platform/gui/control_bridge.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

class TComboItemDelegate final : public QAbstractItemDelegate {
public:
    // The Qt box is the delegate's parent and frees it; a height below 1 becomes 1.
    TComboItemDelegate(TComboBox& box, int itemHeight, TComboDrawItemEvent draw)
        : QAbstractItemDelegate(box.Box())
        , FBox(box)
        , FItemHeight(std::max(1, itemHeight))
        , FDraw(std::move(draw))
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        if (r.width() <= 0 || r.height() <= 0 || !FDraw)
            return;
        const TOwnerDrawState state = OwnerDrawStateOf(option);
        // The right and bottom edges are exclusive, unlike QRect's own right(): left 10 and width
        // 50 give 60.
        const TRect rect = Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        // Drawn apart and laid into the list: the canvas keeps the list's
        // coordinates with the image at the item's corner.
        QImage image(r.width(), r.height(), QImage::Format_ARGB32_Premultiplied);
        image.fill(TCanvas::ToQColor(FBox.GetColor()));
        {
            // The inner block ends this session before the image is drawn into the list.
            TPaintSession session(FCanvas, &image, 32, TPoint { rect.Left, rect.Top });
            FCanvas.GetFont().Assign(FBox.GetFont());
            FCanvas.GetBrush().SetStyle(bsSolid);
            FCanvas.GetBrush().SetColor(FBox.GetColor());
            FCanvas.GetPen().SetStyle(psSolid);
            FCanvas.GetPen().SetColor(clBlack);
            CallGuarded([&] { FDraw(FCanvas, index.row(), rect, state); });
        }
        painter->drawImage(r.left(), r.top(), image);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), FItemHeight);
    }

private:
    TComboBox& FBox;
    int FItemHeight;
    TComboDrawItemEvent FDraw;
    // Mutable because paint is const yet draws through it.
    mutable TCanvas FCanvas;
};

}

void SetComboOwnerDraw(TComboBox& box, int itemHeight, TComboDrawItemEvent draw)
{
    QComboBox* combo = box.Box();
    // Fetched before setItemDelegate, after which the box no longer returns it.
    QAbstractItemDelegate* old = combo->itemDelegate();
    combo->setItemDelegate(new TComboItemDelegate(box, itemHeight, std::move(draw)));
    // The box lets go of the delegate it replaces without freeing it.
    if (old)
        old->deleteLater();
}
