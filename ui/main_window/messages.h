/*
 * Holds the Chinese wording of titles, prompts and refusals as constants, with no logic. The
 * limits quoted in them are plain text: editing one changes no check, so text and check must be
 * kept in step by hand. Being inline, each constant is one object shared by the source files that
 * include it.
 */
#pragma once
#include <QString>

// The window's own message texts.
namespace msg {

// buildControls spells the same title out as its own literal, so a new title has to be changed in
// both places.
inline const QString kAppTitle = QStringLiteral("ZPV-4120温湿度控制器测试软件");
inline const QString kErrorTitle = QStringLiteral("出错提示");

inline const QString kSelectPort = QStringLiteral("请选择端口");
inline const QString kPortBusy = QStringLiteral("串口已打开或被占用！");

inline const QString kBadStation = QStringLiteral("你输入的设备地址格式有误!");
inline const QString kBadFunction = QStringLiteral("你输入的功能码格式有误!");
inline const QString kBadLength = QStringLiteral("你输入的数据长度格式有误!");
inline const QString kBadStart = QStringLiteral("你输入的起始地址格式有误!");
// The 13 matches the thirteen value boxes, one per register row.
inline const QString kLengthAbove13 = QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-13!");
inline const QString kReadPortClosed = QStringLiteral("打开串口出错，请确定串口是否已被占用");

inline const QString kPeriodNotNumber = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!");
inline const QString kPeriodRange = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!");

inline const QString kValueNotNumber = QStringLiteral("你输入的值有误，请输入0-9的数据，不能含字母！");
inline const QString kHysteresisRange = QStringLiteral("你输入的值有误，正确的值范围为-10到10!");
inline const QString kBaudValue = QStringLiteral("你输入的值有误，正确的值范围为2400,4800,9600,19200或38400!");
// Refusals for values the controller's encoding cannot carry.
inline const QString kValueNotEncodable = QStringLiteral("你输入的值超出范围，编码后的寄存器值应为0-65535!");
inline const QString kWriteStation = QStringLiteral("你输入的设备地址有误，正确的值范围为0-255!");

inline const QString kOldAddressFormat = QStringLiteral("你输入的原设备地址格式有误!");
inline const QString kNewAddressFormat = QStringLiteral("你输入的目标设备地址格式有误!");
inline const QString kAddressZero = QStringLiteral("请指定正确的设备地址，正确值范围为1-250");
// Differs from kAddressZero only in the closing exclamation mark.
inline const QString kAddressAbove250 = QStringLiteral("请指定正确的设备地址，正确值范围为1-250!");
inline const QString kOldAddressRange = QStringLiteral("你输入的原设备地址有误，正确的值范围为1-255!");

} // namespace msg
