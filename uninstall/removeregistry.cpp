// Removes what the setup program recorded in the registry for this folder;
// the entries of an installation in another folder stay.
#include "uninstall.h"

static const char *RootName(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    return root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : "HKEY_CLASSES_ROOT";
}

static void RemoveKey(HKEY root, const char *path)
{
    if (!DeleteKey(root, path, KEY_WITH_SUBKEYS))
        NoteRemaining(RootName(root), path);
}

// Below a software key: the product's version key (or, without a version,
// the product key), then the product and maker keys when nothing else is
// left under them.
static void RemoveProductKeys(HKEY root, const char *software, const char *version)
{
    char path[sizeof MachineSoftwareKey + sizeof MakerName + sizeof ProductName + sizeof VersionName];
    char *makerEnd = AddName(CopyText(path, software), MakerName);
    char *productEnd = AddName(makerEnd, ProductName);

    if (version)
        AddName(productEnd, version);
    RemoveKey(root, path);
    *productEnd = 0;
    DeleteKey(root, path, KEY_ONLY_WHEN_EMPTY);
    *makerEnd = 0;
    DeleteKey(root, path, KEY_ONLY_WHEN_EMPTY);
}

// From where the setup wrote it on this Windows.
static void RemoveAssociation(void)
{
    char type[sizeof ProductName + 1], path[ASSOCIATION_KEY_ROOM];
    HKEY root = AssociationKey(UninstallState.Scope, UninstallState.PlatformId, UninstallState.MajorVersion, SettingsExtension, path);

    // Another program may have taken the extension over since: it is then that program's.
    if (ReadString(root, path, NULL, type, sizeof type) && lstrcmpiA(type, ProductName) == 0)
        RemoveKey(root, path);
    AssociationKey(UninstallState.Scope, UninstallState.PlatformId, UninstallState.MajorVersion, ProductName, path);
    RemoveKey(root, path);
    NotifyAssociationsChanged();
}

void RemoveRegistryEntries(void)
{
    if (UninstallState.OtherInstallation)
        return;
    RemoveProductKeys(ScopeRoot(UninstallState.Scope), MachineSoftwareKey, VersionName);
    RemoveProductKeys(HKEY_CURRENT_USER, UserSoftwareKey, NULL);
    RemoveAssociation();
}

// The uninstall entry and the App Paths entry are how the list of installed
// programs and the setup program know the installation.
void RemoveInstallationRecord(void)
{
    char path[KEY_PATH_ROOM];
    HKEY root = ScopeRoot(UninstallState.Scope);

    if (UninstallState.EntryHere && !UninstallState.OtherInstallation)
        RemoveKey(root, CurrentVersionPath(path, UninstallKey, ProductName));
    if (UninstallState.RecordedHere)
        RemoveKey(root, CurrentVersionPath(path, AppPathsKey, ProgramFile));
}
