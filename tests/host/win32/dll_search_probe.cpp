// A library for the DLL search test to plant in a working folder.
extern "C" __declspec(dllexport) int orvanel_dll_search_probe()
{
    return 7;
}
