#pragma once
// Draws one group of the section tree: background, picture, rating stars, the name and
// the secondary text.
#include <QStyledItemDelegate>

class CMainTreeCtrl;
class TreeNode;

class SectionTreeDelegate : public QStyledItemDelegate {
public:
    explicit SectionTreeDelegate(CMainTreeCtrl* tree);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void DrawPicture(QPainter* p, const TreeNode& node, const QRect& rect) const;

    CMainTreeCtrl* m_ctrl;
};
