#pragma once
// The serial settings dialog (Settings > Serial port): opens on the settings in force; OK switches
// through applyPortChoice, Cancel and Escape leave everything as it was.

int cSettingCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cOkCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cCancelCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int pSettingCallBack(int panel, int event, void* callbackData, int eventData1, int eventData2);
int sPortNoCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int sBaudRateCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int sDataBitsCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int sParityCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int sStopBitsCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
