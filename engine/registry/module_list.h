// The modules a production is made of, named once: demo loads them in this order, korv's
// commands load the plug-in ones, korv pack carries all of them, the build packs Kelp4
// with them (cmake/ModuleList.cmake reads the two lists below) and the tests copy them.
// A new module is one more X(name) here; each name is its file's name without ".so".
#pragma once

// The sound library, bound by name rather than through the plug-in interface.
#define KORV_SOUND_MODULE_LIST(X) X(fmod)
// The plug-in modules, in the order they are loaded (the first descriptor of a class wins).
#define KORV_PLUGIN_MODULE_LIST(X) X(wzr) X(img) X(jp2) X(png2)

#define KORV_MODULE_FILE_NAME(name) #name ".so",
#define KORV_MODULE_ONE_FILE_NAME(name) #name ".so"

inline constexpr const char* kSoundModuleName = KORV_SOUND_MODULE_LIST(KORV_MODULE_ONE_FILE_NAME);
inline constexpr const char* kPluginModuleNames[] = {
    KORV_PLUGIN_MODULE_LIST(KORV_MODULE_FILE_NAME)};
// Every module file, the sound library first: what a packed player carries.
inline constexpr const char* kAllModuleNames[] = {KORV_SOUND_MODULE_LIST(KORV_MODULE_FILE_NAME)
                                                      KORV_PLUGIN_MODULE_LIST(KORV_MODULE_FILE_NAME)};

#undef KORV_MODULE_FILE_NAME
#undef KORV_MODULE_ONE_FILE_NAME
