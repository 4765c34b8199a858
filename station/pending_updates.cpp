/*
 * Runs both steps even when the first reports false, since each result is stored before they are
 * combined.
 */
#include "station/pending_updates.h"

#include "station/discont_manager.h"
#include "station/items_manager.h"
#include "station/station_state.h"

bool ApplyPendingUpdates() {
  const bool goods = !ItemsManager || ItemsManager->ApplyPendingCatalog();
  const bool discounts = !DiscontManager || DiscontManager->EnsureLoaded();
  return goods && discounts;
}
