// Catalogs that arrived through the mail folder, taken into use between two
// documents: the goods catalog first, then the discount catalogs, whose links
// are resolved against the goods catalog then in force. Taken the other way
// round the discounts would load against the outgoing goods catalog and load
// again at their next use, forgetting the cards presented meanwhile.
#pragma once

// ApplyPendingCatalog of the goods, then EnsureLoaded of the discounts; True
// when both report the catalogs in use. A missing manager counts as in use.
bool ApplyPendingUpdates();
