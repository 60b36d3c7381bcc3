/*
 * Creates a project by loading the template into the holder, setting its GPS configuration and
 * stamping a creation record before writing it to the new path, and opens an existing project by
 * loading it and reading its settings record. Each failure shows its own message and returns
 * false.
 */
#include "KVD_Edit/app/document/ProjectLoader.h"

#include "KVD3/KVDXmlFile.h"
#include "KVD_Edit/GPSINFO/GPSConfig.h"
#include "KVD_Edit/app/document/KvdGprDataFiles.h"
#include "KVD_Edit/app/document/MapperSettings.h"
#include "KVD_Edit/app/document/ProjectSaver.h"
#include "KVD_Edit/app/shell/INIAccess.h"
#include "orq_utils/MessageSink.h"

bool CProjectLoader::CreateFromTemplate(CKvdGprDataFiles &holder, CMapperSettings &settings,
                                        const std::string &templatePath, const std::string &newPath,
                                        INIAccess *ini, const SProgramIdentity &identity) {
    if (holder.LoadKvdXmlFile(templatePath.c_str()) != 1) {
        ORQ::ShowMessage(std::string(kMsgTemplateFailed) + templatePath + kMsgTemplateFailedTail,
                         ORQ::MB_OK);
        return false;
    }
    // The settings record is read from the template first; the GPS configuration string then
    // replaces whatever the template held, taken from the "GENERAL" section of the INI file or the
    // default when there is none, and the format is rebuilt from that string.
    settings.Load(&holder);
    settings.GPSConfiguration =
        ini ? ini->ReadIni("GENERAL", "GPSConfiguration", DEFAULT_GPS_CONFIGURATION)
            : std::string(DEFAULT_GPS_CONFIGURATION);
    settings.RebuildGPSFormat();

    ORQ::CKVDXmlFile *file = holder.GetKvdXmlFile();
    if (!file) {
        ORQ::ShowMessage(kMsgNoMemory, ORQ::MB_OK);
        return false;
    }
    // The creation record is appended only when the cursor reaches "Data"; otherwise the copy is
    // written without it.
    if (file->GotoRootNode() && file->GotoChildNode("Data", 0))
        file->AppendCreatedByBlock(MakeCreatedBy(identity, "FILE CREATION"));

    if (holder.SaveKvdXmlFile(newPath.c_str()) != 0) {
        // The reason is copied before the holder is closed, so a failed creation leaves no file
        // loaded.
        const std::string reason = holder.GetSaveFailure();
        holder.Close();
        ORQ::ShowMessage(CreateFailedMessage(newPath, reason), ORQ::MB_OK);
        return false;
    }
    return true;
}

bool CProjectLoader::Open(CKvdGprDataFiles &holder, CMapperSettings &settings,
                          const std::string &path, bool checkGPSImport) {
    if (holder.LoadKvdXmlFile(path.c_str()) != 1) {
        ORQ::ShowMessage(kMsgOpenFailedHint, ORQ::MB_OK | ORQ::MB_ICONINFORMATION);
        return false;
    }
    settings.Load(&holder);
    // Set after Load, so it overrides the value the project stored.
    if (checkGPSImport)
        settings.LocalWorld.EnableGPS = 3;
    return true;
}
