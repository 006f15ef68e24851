// The users of the login and the rights table of the main frame, read from
// section ORVCAD_CFG of the main configuration file.
//
// Stored passwords are salted PBKDF2-SHA256 digests
// ("$pbkdf2-sha256$<iterations>$<salt>$<digest>", base64). An entry in the
// older reversible scramble is still accepted once and rewritten as a digest
// at its first successful login. An account with no stored password (or an
// empty one) logs in with an empty password and chooses its password then
// (the login dialog); a worker named like a role is refused.
#pragma once

#include <vector>

#include "String.h"

class CIniFile;

struct tagLoginUser {
    CString strName;
    CString strStoredPsw;  // digest or old scrambled text
    bool bHasPsw = false;  // the password key exists
    int nLevel = 4;        // 1 administrator, 2 designer, 3 draftsman, 4 worker
    int nWorker = -1;      // worker key number 0..49, -1 for the roles
};

class CUserRights {
public:
    static constexpr int kWorkerCount = 50;
    static constexpr int kRightCount = 9;
    static constexpr int kRowCount = 3 + kWorkerCount;

    // The three roles, then the workers in key order (gaps skipped; names
    // equal to a role's are refused).
    static std::vector<tagLoginUser> LoadUsers(CIniFile& ini);
    // 1/2/3 for the role names, else 4 (exact comparison).
    static int GetUserLevel(const CString& name);
    // The role display names.
    static CString AdminName();
    static CString DesignerName();
    static CString DraftName();

    // The reversible per-character substitution of older configurations
    // (its own inverse); kept only to read old entries.
    static CString ScramblePassword(const CString& text);
    // A new salted digest of password.
    static CString HashPassword(const CString& password);
    static bool IsHashed(const CString& stored);
    // False for an account with no password yet (key missing or empty).
    static bool HasPassword(const tagLoginUser& user);
    // True when typed matches the stored entry (digest or old scramble).
    static bool CheckPassword(const CString& typed, const tagLoginUser& user);
    // The password key of a user ("ADMINPSW", "WORKERPSW7"...).
    static CString PasswordKey(const tagLoginUser& user);

    // The rights table (53 rows of 9 texts), user level and row of the
    // logged-in user: ENUSERPSW non-zero takes the level from ADMINPOWER.
    // A worker's row is found by name among all 50 worker keys; a worker
    // not found gets no rights.
    void Fill(CIniFile& ini, const CString& loginUser);
    bool HasRight(int right) const;

    int m_nUserLevel = 1;
    int m_nUserIndex = 0;
    std::vector<std::vector<CString>> m_vecPower;
};
