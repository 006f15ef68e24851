/*
 * Passes each document's path and shapes to CResetVarTxt to save, and turns a failed save into a
 * refusal naming the store.
 */
#include "MarkValueStore.h"

#include "ResetVarTxt.h"

bool StoreNextValues(const std::vector<tagDocShape>& docs, tagFieldRefusal& out)
{
    std::vector<tagVarTextDrawing> drawings;
    for (const tagDocShape& d : docs)
        drawings.push_back(tagVarTextDrawing{d.strDocPath, d.vecShapes});
    int reason = VARSTORE_OK;
    CResetVarTxt* store = CResetVarTxt::Instance();
    if (store->SaveNextValues(drawings, &reason))
        return true;
    out = tagFieldRefusal();
    out.nKind = MARK_REFUSAL_VALUE_STORE;
    out.strSource = store->StorePath();
    // A reason that is neither full nor unreadable is reported as unwritable.
    out.nReason = reason == VARSTORE_FULL         ? MARK_STORE_FULL
                  : reason == VARSTORE_UNREADABLE ? MARK_STORE_UNREADABLE
                                                  : MARK_STORE_UNWRITABLE;
    return false;
}
