/*
 * Exposes the SectionTree as a one-column Qt model whose indexes carry TreeNode pointers, with the
 * root shown as the invalid index. Children load lazily: hasChildren and canFetchMore report
 * expandable nodes that are not yet expanded, fetchMore expands them, and the tree's expand hook
 * wraps each addition in beginInsertRows and endInsertRows. BeginReset and EndReset silence that
 * hook, so a rebuild is reported once, as a model reset.
 */
#include "ui/SectionTreeItemModel.h"

#include <QTextDocument>

#include "ui/AccessibleTexts.h"
#include "ui/SectionTreeNodes.h"

SectionTreeItemModel::SectionTreeItemModel(SectionTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree) {
    // The tree calls the hook twice around an expansion: with before set, when count rows are
    // about to be added under node, and again after they are added.
    m_tree.SetExpandHook([this](TreeNode* node, int count, bool before) {
        // During a reset, row insertion signals would conflict with the pending beginResetModel,
        // so they are dropped.
        if (m_quiet) return;
        if (before)
            beginInsertRows(IndexOf(node), 0, count - 1);
        else
            endInsertRows();
    });
}

TreeNode* SectionTreeItemModel::Node(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : &m_tree.Root();
}

QModelIndex SectionTreeItemModel::IndexOf(const TreeNode* node) const {
    // A null node and the root both map to the invalid index, which Node maps back to the root.
    if (!node || !node->parent) return {};
    return createIndex(node->Row(), 0, const_cast<TreeNode*>(node));
}

void SectionTreeItemModel::BeginReset() {
    beginResetModel();
    m_quiet = true;
}

void SectionTreeItemModel::EndReset() {
    m_quiet = false;
    endResetModel();
}

QModelIndex SectionTreeItemModel::index(int row, int column, const QModelIndex& parent) const {
    TreeNode* p = Node(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(p->children.size())) return {};
    return createIndex(row, 0, p->children[row].get());
}

QModelIndex SectionTreeItemModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    return IndexOf(Node(index)->parent);
}

int SectionTreeItemModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return static_cast<int>(Node(parent)->children.size());
}

bool SectionTreeItemModel::hasChildren(const QModelIndex& parent) const {
    const TreeNode* n = Node(parent);
    // Reporting children for an unloaded node lets the view draw an expander; opening the node
    // then calls fetchMore.
    return !n->children.empty() || (n->expandable && !n->expanded);
}

bool SectionTreeItemModel::canFetchMore(const QModelIndex& parent) const {
    const TreeNode* n = Node(parent);
    return n->expandable && !n->expanded;
}

QVariant SectionTreeItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TreeNode* n = Node(index);
    if (role == Qt::DisplayRole) return QString::fromStdString(m_tree.GetItemTexts(*n).main);
    if (role == Qt::AccessibleTextRole) {
        // The second line and the stars are only drawn: a screen reader reads them here.
        const SectionTree::ItemTexts texts = m_tree.GetItemTexts(*n);
        std::string rating;
        // A "[Various]" group takes type 0, so neither branch matches: it gets no rating, and its
        // secondary text is left out as well.
        const int type = texts.various ? 0 : n->GetType();
        if (type == ST_Artist)
            rating = AccessibleTexts::Rating(static_cast<const ArtistNode*>(n)->GetRecord()->artist.rating, m_tree.Text(115));
        else if (type == ST_Album || type == ST_AlbumByName)
            rating = AccessibleTexts::Rating(static_cast<const AlbumNode*>(n)->GetRecord()->album.rating, m_tree.Text(115));
        return QString::fromStdString(AccessibleTexts::Item(texts.main, texts.various ? std::string() : texts.secondary, rating));
    }
    if (role == Qt::ToolTipRole) {
        // Names come from tags: a tool tip would render them as markup.
        const QString tip = QString::fromStdString(m_tree.GetItemTexts(*n).secondary);
        return tip.isEmpty() ? QVariant() : QVariant(Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap));
    }
    return {};
}

Qt::ItemFlags SectionTreeItemModel::flags(const QModelIndex& index) const {
    // The invalid index also accepts drops, so the view takes drops that land on no row.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}
