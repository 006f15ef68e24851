// The dialog templates of the application's own dialogs (about box 100,
// login 277, first password 278, number pad 542, please-wait box 549, file-loading notice 576).
#pragma once

void RegisterAppDialogTemplates();
