/*
 * Checks a model number and firmware against fixed limits: model 5 with firmware 72 is too old, 73
 * passes, and a model without a limit never fails.
 */
#include "CardCheckRules.h"

bool CardModelHasWorkMode(int nModel)
{
    return nModel >= 6 && nModel <= 13 && nModel != 7;
}

int MinFirmwareOfModel(int nModel)
{
    switch (nModel) {
        case 2:
            return 9;
        case 3:
            return 31;
        case 5:
        case 6:
            return 73;
        case 7:
        case 8:
            return 33;
        default:
            return 0;
    }
}

bool CardFirmwareTooOld(int nModel, WORD wFirmware)
{
    return int(wFirmware) < MinFirmwareOfModel(nModel);
}
