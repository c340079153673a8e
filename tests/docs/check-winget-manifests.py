# Checks the winget installer entries of the deployment guide against the installer manifest schema, and that the guide runs their switches.
#   check-winget-manifests.py <docs/deploying.md>
# Every ```yaml block that holds InstallerType, or an Installers list, is
# checked; the guide must hold one entry for each scope.
import re
import sys

import yaml

# The rules of the winget installer manifest schema, version 1.6.0
# (manifest.installer.1.6.0.json), for an entry of its Installers list.
INSTALLER_FIELDS = {
    "InstallerLocale", "Platform", "MinimumOSVersion", "Architecture", "InstallerType", "NestedInstallerType",
    "NestedInstallerFiles", "Scope", "InstallerUrl", "InstallerSha256", "SignatureSha256", "InstallModes",
    "InstallerSwitches", "InstallerSuccessCodes", "ExpectedReturnCodes", "UpgradeBehavior", "Commands", "Protocols",
    "FileExtensions", "Dependencies", "PackageFamilyName", "ProductCode", "Capabilities", "RestrictedCapabilities",
    "Markets", "InstallerAbortsTerminal", "ReleaseDate", "InstallLocationRequired", "RequireExplicitUpgrade",
    "DisplayInstallWarnings", "UnsupportedOSArchitectures", "UnsupportedArguments", "AppsAndFeaturesEntries",
    "ElevationRequirement", "InstallationMetadata",
}
ONE_OF = {
    "InstallerType": {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa", "portable"},
    "NestedInstallerType": {"msix", "msi", "appx", "exe", "inno", "nullsoft", "wix", "burn", "portable"},
    "Architecture": {"x86", "x64", "arm", "arm64", "neutral"},
    "Scope": {"user", "machine"},
    "ElevationRequirement": {"elevationRequired", "elevationProhibited", "elevatesSelf"},
    "UpgradeBehavior": {"install", "uninstallPrevious"},
}
LIST_OF = {
    "InstallModes": {"interactive", "silent", "silentWithProgress"},
    "Platform": {"Windows.Desktop", "Windows.Universal"},
    "UnsupportedOSArchitectures": {"x86", "x64", "arm", "arm64"},
    "UnsupportedArguments": {"log", "location"},
}
# Each switch with its longest value.
SWITCHES = {"Silent": 512, "SilentWithProgress": 512, "Interactive": 512, "InstallLocation": 512, "Log": 512,
            "Upgrade": 512, "Custom": 2048}
RETURN_RESPONSES = {
    "packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse", "missingDependency", "diskFull",
    "insufficientMemory", "invalidParameter", "noNetwork", "contactSupport", "rebootRequiredToFinish",
    "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser", "alreadyInstalled", "downgrade",
    "blockedByPolicy", "systemNotSupported", "custom",
}
RETURN_CODE_RANGE = (-2147483648, 4294967295)  # and never 0: success needs no listing
MAX_SUCCESS_CODES = 16
# Fields of the nested objects, each a string of at most this many characters.
NESTED_FILE = {"RelativeFilePath": 512, "PortableCommandAlias": 40}
APPS_AND_FEATURES = {"DisplayName": 256, "Publisher": 256, "DisplayVersion": 128, "ProductCode": 255,
                     "UpgradeCode": 255, "InstallerType": 255}
INSTALLATION_METADATA = {"DefaultInstallLocation": 2048, "Files": None}

# What winget puts in place of its tokens in the guide's command lines.
LOG_PATH = "%TEMP%\\winget-Brindlecast.log"
INSTALL_PATH = "C:\\Apps\\Brindle Cast"


# The installer entries of the guide's YAML blocks, and the blocks that are
# no YAML at all.
def entries_of(guide):
    entries, faults = [], []
    for number, block in enumerate(re.findall(r"^```yaml\n(.*?)^```", guide, re.M | re.S), 1):
        try:
            document = yaml.safe_load(block)
        except yaml.YAMLError as error:
            faults.append(f"YAML block {number}: {error}")
            continue
        if isinstance(document, dict) and isinstance(document.get("Installers"), list):
            entries += document["Installers"]
        elif isinstance(document, dict) and "InstallerType" in document:
            entries.append(document)
    return entries, faults


def guide_commands(guide):
    return re.findall(r"^<!-- run: [^>]* -->\n```cmd\n(.*)$", guide, re.M)


def is_integer(value):
    return isinstance(value, int) and not isinstance(value, bool)


def return_code_faults(where, code):
    if not is_integer(code):
        return [f"{where}: {code!r} is not an integer"]
    if code == 0:
        return [f"{where}: 0, which the schema excludes"]
    if not RETURN_CODE_RANGE[0] <= code <= RETURN_CODE_RANGE[1]:
        return [f"{where}: {code} is out of range"]
    return []


def string_faults(where, value, longest):
    if not isinstance(value, str) or not value:
        return [f"{where}: {value!r} is not a text"]
    if longest is not None and len(value) > longest:
        return [f"{where}: {len(value)} characters, more than {longest}"]
    return []


def object_faults(where, value, fields):
    if not isinstance(value, dict):
        return [f"{where}: not a mapping"]
    faults = [f"{where}: no field {name} in the schema" for name in value if name not in fields]
    for name, longest in fields.items():
        if name in value and longest is not None:
            faults += string_faults(f"{where}.{name}", value[name], longest)
    return faults


def list_faults(where, value):
    return [] if isinstance(value, list) else [f"{where}: not a list"]


def entry_faults(where, entry):
    if not isinstance(entry, dict):
        return [f"{where}: not a mapping"]
    faults = [f"{where}: no field {name} in the schema" for name in entry if name not in INSTALLER_FIELDS]
    for name, allowed in ONE_OF.items():
        if name in entry and entry[name] not in allowed:
            faults.append(f"{where}.{name}: {entry[name]!r} is none of {sorted(allowed)}")
    for name, allowed in LIST_OF.items():
        items = entry.get(name, [])
        faults += list_faults(f"{where}.{name}", items)
        if isinstance(items, list):
            faults += [f"{where}.{name}: {item!r} is none of {sorted(allowed)}" for item in items if item not in allowed]
            if len(set(map(str, items))) != len(items):
                faults.append(f"{where}.{name}: an item twice")
    if "InstallerSwitches" in entry:
        faults += object_faults(f"{where}.InstallerSwitches", entry["InstallerSwitches"], SWITCHES)
    codes = entry.get("InstallerSuccessCodes", [])
    faults += list_faults(f"{where}.InstallerSuccessCodes", codes)
    if isinstance(codes, list):
        for code in codes:
            faults += return_code_faults(f"{where}.InstallerSuccessCodes", code)
        if len(codes) > MAX_SUCCESS_CODES or len(set(map(str, codes))) != len(codes):
            faults.append(f"{where}.InstallerSuccessCodes: more than {MAX_SUCCESS_CODES} items, or one twice")
    expected = entry.get("ExpectedReturnCodes", [])
    faults += list_faults(f"{where}.ExpectedReturnCodes", expected)
    for item in expected if isinstance(expected, list) else []:
        at = f"{where}.ExpectedReturnCodes"
        faults += object_faults(at, item, {"InstallerReturnCode": None, "ReturnResponse": None,
                                           "ReturnResponseUrl": 2048})
        if isinstance(item, dict):
            faults += return_code_faults(at, item.get("InstallerReturnCode"))
            if item.get("ReturnResponse") not in RETURN_RESPONSES:
                faults.append(f"{at}: response {item.get('ReturnResponse')!r} is not in the schema")
    for name, fields in (("NestedInstallerFiles", NESTED_FILE), ("AppsAndFeaturesEntries", APPS_AND_FEATURES)):
        items = entry.get(name, [])
        faults += list_faults(f"{where}.{name}", items)
        for item in items if isinstance(items, list) else []:
            faults += object_faults(f"{where}.{name}", item, fields)
    if "InstallationMetadata" in entry:
        faults += object_faults(f"{where}.InstallationMetadata", entry["InstallationMetadata"], INSTALLATION_METADATA)
    return faults


# The command line winget makes of an entry's switches: the mode's, the
# log's, Custom's, and the folder's when one is given.
def winget_line(switches, mode, folder):
    parts = [switches.get(mode), switches.get("Log"), switches.get("Custom")]
    if folder:
        parts.append(switches.get("InstallLocation"))
    line = " ".join(["Setup.exe"] + [part for part in parts if part])
    return line.replace("<LOGPATH>", LOG_PATH).replace("<INSTALLPATH>", INSTALL_PATH)


def guide_faults(guide):
    entries, faults = entries_of(guide)
    for number, entry in enumerate(entries, 1):
        faults += entry_faults(f"entry {number}", entry)
    scopes = sorted(str(entry.get("Scope")) for entry in entries if isinstance(entry, dict))
    if scopes != ["machine", "user"]:
        faults.append(f"the entries' scopes are {scopes}, not one user and one machine")
    # The guide's command lines are the ones its tests run: each entry's
    # quiet run into a folder and passive run into the default folder must
    # be among them.
    commands = guide_commands(guide)
    for number, entry in enumerate(entries, 1):
        switches = entry.get("InstallerSwitches") if isinstance(entry, dict) else None
        if not isinstance(switches, dict):
            faults.append(f"entry {number}: no InstallerSwitches")
            continue
        for mode, folder in (("Silent", True), ("SilentWithProgress", False)):
            line = winget_line(switches, mode, folder)
            if line not in commands:
                faults.append(f"entry {number}: the guide runs no line '{line}'")
    return len(entries), faults


def main():
    with open(sys.argv[1], encoding="utf-8") as guide:
        count, faults = guide_faults(guide.read())
    for fault in faults:
        print(f"FAIL: {fault}")
    if not faults:
        print(f"ok: {count} installer entries follow the schema and the guide runs their switches")
    return 1 if faults else 0


sys.exit(main())
