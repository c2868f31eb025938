#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAbstractItemModel;

// An ordered list of texts (bytes, see TextBytes.h), the entries of one or
// more drop-down lists. Lists that share one TStrings always hold the same
// entries in the same order; a change reaches all of them at once, however
// long the list. The texts are kept in one block, a few bytes over their own
// length each.
class TStrings {
public:
    // A list that shows the entries (a drop-down list): it is told before and
    // after each change, so that it keeps showing what it did.
    class TView {
    public:
        virtual void BeforeItemsChange() = 0;
        virtual void AfterItemsChange(bool cleared) = 0;

    protected:
        ~TView() = default;
    };

    TStrings();
    ~TStrings();
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Count() const { return static_cast<int>(Starts.size()) - 1; }
    std::string_view operator[](int index) const;
    std::vector<std::string> ToVector() const;

    // Adding keeps what each list shows (its selection and its text part).
    void Add(std::string_view text);
    // Clearing or replacing all entries leaves no list with a selection; a
    // list that had one has its text emptied, the others keep their text.
    void Clear();
    template <typename Texts> // any range of texts, such as a vector of strings
    void Assign(const Texts& texts);
    void Assign(std::initializer_list<std::string_view> texts) { Assign<decltype(texts)>(texts); }

    QAbstractItemModel* Model() const;
    // The lists that show the entries.
    void AddView(TView* view) { Views.push_back(view); }
    void RemoveView(TView* view) { std::erase(Views, view); }

private:
    class TModel;
    template <typename ChangeFn>
    void Change(bool clears, ChangeFn change);
    void Replace(std::string bytes, std::vector<std::size_t> starts);

    std::string Bytes;
    std::vector<std::size_t> Starts{0}; // entry i is Bytes[Starts[i], Starts[i + 1])
    std::unique_ptr<TModel> ItemModel;
    std::vector<TView*> Views;
};

template <typename Texts>
void TStrings::Assign(const Texts& texts)
{
    std::size_t total = 0, count = 0;
    for (const std::string_view text : texts) {
        total += text.size();
        ++count;
    }
    std::string bytes;
    bytes.reserve(total);
    std::vector<std::size_t> starts;
    starts.reserve(count + 1);
    starts.push_back(0);
    for (const std::string_view text : texts) {
        bytes += text;
        starts.push_back(bytes.size());
    }
    Replace(std::move(bytes), std::move(starts));
}
