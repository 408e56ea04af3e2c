#pragma once
// The section tree's nodes seen as a Qt model: each index points at its TreeNode; children
// are loaded by fetchMore the first time the view opens a node.
#include <QAbstractItemModel>

#include "ui/SectionTree.h"

class SectionTreeItemModel : public QAbstractItemModel {
public:
    SectionTreeItemModel(SectionTree& tree, QObject* parent);
    ~SectionTreeItemModel() override { m_tree.SetExpandHook({}); }

    TreeNode* Node(const QModelIndex& index) const;
    QModelIndex IndexOf(const TreeNode* node) const;
    // Changes made between these do not report row by row.
    void BeginReset();
    void EndReset();

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex&) const override { return 1; }
    bool hasChildren(const QModelIndex& parent) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override { m_tree.Expand(Node(parent)); }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    SectionTree& m_tree;
    bool m_quiet = false;
};
