// The list of servers, in display order; item 0 is the default server.
#pragma once

#include "addressbook/AddressItem.h"
#include "core/ModelBase.h"

#include <vector>

// User-interface thread only, so it has no lock.
class CAddressBook : public CModelBase {
public:
    CAddressBook();  // holds the two demo items

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // A copy; the empty item for an index out of range.
    CAddressItem GetAt(int index) const;
    // index -1 appends; an index in range replaces; any other does nothing.
    void SetAt(const CAddressItem& item, int index);
    void RemoveAt(int index);
    // Moves the item to position 0, the ones before it moving down in order.
    void MoveToTop(int index);
    void RemoveAll();

    // Replaces the items with the stored ones, or the demo items when none are stored.
    void Load();
    // Replaces every stored item with the book's.
    void Save() const;
    void AddDemoItems();

private:
    bool IsIndex(int index) const { return index >= 0 && index < GetCount(); }

    std::vector<CAddressItem> m_items;
};
