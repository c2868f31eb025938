/*
 * Keeps a list of texts as one run of bytes plus the offsets where they begin, and offers it to Qt
 * as a list model. Add and Replace both go through Change, which calls the registered views before
 * and after the model's own signals. Clear is a Replace that leaves just the offset 0.
 */
#include "toolkit/Strings.h"

#include "TextBytes.h"

#include <QAbstractListModel>

class TStrings::TModel : public QAbstractListModel {
public:
    explicit TModel(const TStrings& owner) : Owner(owner) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Owner.Count(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= Owner.Count() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return ShowBytes(Owner[index.row()]);
    }

    using QAbstractListModel::beginInsertRows;
    using QAbstractListModel::beginResetModel;
    using QAbstractListModel::endInsertRows;
    using QAbstractListModel::endResetModel;

private:
    const TStrings& Owner;
};

TStrings::TStrings() : ItemModel(std::make_unique<TModel>(*this)) {}

TStrings::~TStrings() = default;

QAbstractItemModel* TStrings::Model() const { return ItemModel.get(); }

// Starts has one offset more than there are entries: after adding "ab" and "cde" to an empty list
// it is {0, 2, 5}, so entry 1 is the 3 bytes from 2. The index must be in range, and the view
// lasts only until Bytes changes.
std::string_view TStrings::operator[](int index) const
{
    const auto i = static_cast<std::size_t>(index);
    return std::string_view(Bytes).substr(Starts[i], Starts[i + 1] - Starts[i]);
}

std::vector<std::string> TStrings::ToVector() const
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(Count()));
    for (int i = 0; i < Count(); ++i)
        texts.emplace_back((*this)[i]);
    return texts;
}

template <typename ChangeFn>
void TStrings::Change(bool clears, ChangeFn change)
{
    for (TView* view : Views)
        view->BeforeItemsChange();
    change();
    for (TView* view : Views)
        view->AfterItemsChange(clears);
}

void TStrings::Add(std::string_view text)
{
    Change(false, [&] {
        // Count() must be read before the append: the old count is the new entry's row.
        ItemModel->beginInsertRows({}, Count(), Count());
        Bytes += text;
        Starts.push_back(Bytes.size());
        ItemModel->endInsertRows();
    });
}

void TStrings::Clear() { Replace({}, {0}); }

void TStrings::Replace(std::string bytes, std::vector<std::size_t> starts)
{
    Change(true, [&] {
        ItemModel->beginResetModel();
        Bytes = std::move(bytes);
        Starts = std::move(starts);
        ItemModel->endResetModel();
    });
}
