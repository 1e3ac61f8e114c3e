/*
 * Translates an upgrade status into a constant Chinese text held in static storage, never freed.
 */
#include "FwUpStatus.h"

const char* StatusFixedText(TeStatus s)
{
    switch (s) {
    case sNoStart: return "未开始";
    case sWait: return "请耐心等待";
    case sCommErr: return "串口打开失败";
    case sRetry: return "请重新上电";
    case sSucceed: return "升级成功";
    case sFail: return "升级失败";
    }
    return "";
}
