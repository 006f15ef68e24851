// The dialog templates of the application's own dialogs (login 277,
// number pad 542, please-wait box 549, file-loading notice 576).
#pragma once

void RegisterAppDialogTemplates();
