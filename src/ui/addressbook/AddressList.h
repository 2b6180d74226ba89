// The list of server titles that the address book and the server selection show alike.
#pragma once

class CListCtrl;

// Full-row selection and one column headed " Address book ", as wide as its heading needs.
void SetUpAddressList(CListCtrl& list);
// One row per address book item, row n for item n; no row is selected afterwards.
void FillAddressList(CListCtrl& list);
// The first selected row from the top, -1 when none is.
int GetSelectedPosition(const CListCtrl& list);
