// Numbers of the templates, strings and icons in ResourceChs.dll and ResourceEnu.dll.
// Shared by the resource scripts (plain #defines, the resource compiler reads them)
// and by the code that loads them.
#pragma once

// The plain child dialog of the default-window module: no caption, no controls.
#define IDD_DEFAULT_WINDOW 262

// The small window icon of the host's dialogs.
#define IDI_DIALOG_SMALL 255

// The host's dialogs.
#define IDD_SETTLEMENT 157            // settlement statement: OK, Cancel, the statement list
#define IDC_SETTLEMENT_LIST 1192
#define IDD_NOTICE 158                // important notices and the account's data
#define IDC_NOTICE_LIST 1194
#define IDC_NOTICE_CAPTION_FIRST 1195  // captions 1195..1202 and 1211
#define IDC_NOTICE_CAPTION_LAST 1202
#define IDC_NOTICE_HEADING 1211
#define IDC_NOTICE_NAME 1203          // account data edits 1203..1210
#define IDC_NOTICE_ACCOUNT 1204
#define IDC_NOTICE_MACHINE 1205
#define IDC_NOTICE_BRANCH 1206
#define IDC_NOTICE_ADDRESS 1207
#define IDC_NOTICE_DATE 1208
#define IDC_NOTICE_TIME 1209
#define IDC_NOTICE_CHANNEL 1210
#define IDD_CHANGE_PASSWORD 160
#define IDC_OLD_PASSWORD 1212
#define IDC_NEW_PASSWORD 1213
#define IDC_CONFIRM_PASSWORD 1214
#define IDC_OLD_PASSWORD_LABEL 1216
#define IDC_NEW_PASSWORD_LABEL 1217
#define IDC_CONFIRM_PASSWORD_LABEL 1218
#define IDC_PASSWORD_RULES 2097
#define IDC_PASSWORD_OK 1799
#define IDC_PASSWORD_CANCEL 2098
#define IDD_MESSAGE_BOX 161
#define IDC_BOX_FIRST 1742
#define IDC_BOX_SECOND 1743
#define IDC_BOX_TEXT 1219
#define IDD_DANGER 275                // danger information: OK (IDOK) and the message
#define IDC_DANGER_TEXT 1838
#define IDD_ANNOUNCEMENT 278          // announcements: OK, Cancel; the grid is made at run time
#define IDC_ANNOUNCEMENT_GRID 1001
#define IDD_CERT_PASSWORD 318
#define IDC_CERT_PROMPT 2168
#define IDC_CERT_PASSWORD 2169
#define IDC_CERT_OK 1941
#define IDC_CERT_CANCEL 1942

// The login window of the login module: the banner is drawn over IDC_LOGIN_BANNER.
#define IDD_LOGIN 5000
#define IDC_LOGIN_BANNER 5001
#define IDC_LOGIN_SERVER 5002          // drop-down list of the server groups
#define IDC_LOGIN_ACCOUNT 5003
#define IDC_LOGIN_PASSWORD 5004        // at most 8 characters
#define IDC_LOGIN_CERT_TYPE 5005       // drop-down list: none, file certificate
#define IDC_LOGIN_CERT_PASSWORD 5006
#define IDC_LOGIN_REMEMBER 5007
#define IDC_LOGIN_OK 5008
#define IDC_LOGIN_CANCEL 5009
#define IDC_LOGIN_HINT 5010            // why the entries were refused
#define IDC_LOGIN_SERVER_LABEL 5011
#define IDC_LOGIN_ACCOUNT_LABEL 5012
#define IDC_LOGIN_PASSWORD_LABEL 5013
#define IDC_LOGIN_CERT_TYPE_LABEL 5014
#define IDC_LOGIN_CERT_PASSWORD_LABEL 5015

// The main window's menu bar (5100-5119): 系统 (重新登录, 退出), 行情 (the watch-list groups,
// filled at run time from the first item's place on), 帮助 (关于).
#define IDR_FRAME_MENU 5100
#define ID_FRAME_RELOGIN 5101
#define ID_FRAME_EXIT 5102
#define ID_FRAME_ABOUT 5103
#define ID_FRAME_NO_GROUP 5104      // stands in the 行情 menu while the watch-list has no group
// The quote board's row menu (a right click on a row): 加入自选组 (the user's groups, filled
// at run time from the first item's place on), 新建自选组, 从本组删除, 删除本组; and the
// dialog that names a new group.
#define IDR_BOARD_MENU 5105
#define ID_BOARD_NO_GROUP 5106      // stands in 加入自选组 while the user has no group
#define ID_BOARD_NEW_GROUP 5107
#define ID_BOARD_REMOVE 5108
#define ID_BOARD_DELETE_GROUP 5109
#define IDD_BOARD_GROUP_NAME 5110
#define IDC_BOARD_GROUP_NAME 5111
#define IDC_BOARD_GROUP_HINT 5112     // why the name was refused
#define IDC_BOARD_GROUP_LABEL 5113
#define IDS_BOARD_DELETE_GROUP 5114   // the question before a group is deleted (its name)
// The main window's 下单 command (menu and toolbar: the order ticket, as F4) and the
// toolbar's button texts (下单, 重新登录, 退出, "|" between them).
#define ID_FRAME_ORDER 5115
#define IDS_FRAME_TOOLBAR 5116

// The order ticket of the order-window module ("_PopupOrder"); the price and volume spins
// are made at run time beside their edits.
#define IDD_ORDER_TICKET 5200
#define IDC_TICKET_CONTRACT 5201
#define IDC_TICKET_NAME 5202           // the contract's name
#define IDC_TICKET_FACTS 5203          // its tick and day limits
#define IDC_TICKET_DIRECTION 5204      // drop-down list: buy, sell
#define IDC_TICKET_OFFSET 5205         // drop-down list: open, close today, close
#define IDC_TICKET_PRICE 5206
#define IDC_TICKET_PRICE_SPIN 5207
#define IDC_TICKET_VOLUME 5208
#define IDC_TICKET_VOLUME_SPIN 5209
#define IDC_TICKET_CONFIRM 5210        // ask before sending
#define IDC_TICKET_HINT 5211           // a refusal or the back end's answer
#define IDC_TICKET_SEND 5212
#define IDC_TICKET_CLOSE 5213
#define IDC_TICKET_CONTRACT_LABEL 5214
#define IDC_TICKET_DIRECTION_LABEL 5215
#define IDC_TICKET_OFFSET_LABEL 5216
#define IDC_TICKET_PRICE_LABEL 5217
#define IDC_TICKET_VOLUME_LABEL 5218
// Its strings.
#define IDS_TICKET_BUY 5250
#define IDS_TICKET_SELL 5251
#define IDS_TICKET_OPEN 5252
#define IDS_TICKET_CLOSE_TODAY 5253
#define IDS_TICKET_CLOSE_HISTORY 5254
#define IDS_TICKET_FACTS 5255          // tick, lower limit, upper limit (texts)
#define IDS_TICKET_FACTS_TICK 5256     // the tick alone: no limits known
#define IDS_TICKET_CONFIRM_CAPTION 5257
#define IDS_TICKET_CONFIRM_TEXT 5258   // direction, open/close, contract, volume, price
#define IDS_TICKET_SENT 5259           // the order number

// The query tabs of the query-tab module ("_TabQuery") under the quote board: tab names,
// column titles ("|" between titles, in column order), buttons and the texts it shows.
#define IDS_QUERY_TAB_ORDERS 5300
#define IDS_QUERY_TAB_DEALS 5301
#define IDS_QUERY_TAB_POSITIONS 5302
#define IDS_QUERY_TAB_FUNDS 5303
#define IDS_QUERY_ORDER_COLUMNS 5304
#define IDS_QUERY_DEAL_COLUMNS 5305
#define IDS_QUERY_POSITION_COLUMNS 5306
#define IDS_QUERY_FUND_COLUMNS 5307
#define IDS_QUERY_CANCEL 5310
#define IDS_QUERY_CANCEL_ALL 5311
#define IDS_QUERY_CLOSE 5312
#define IDS_QUERY_STOPS 5313
#define IDS_QUERY_REFRESH 5314
#define IDS_QUERY_CANCEL_ALL_CAPTION 5315
#define IDS_QUERY_CANCEL_ALL_TEXT 5316     // the number of open orders (%d)
#define IDS_QUERY_CANCEL_SENT 5317         // the order number
#define IDS_QUERY_CANCEL_ALL_SENT 5318     // cancels sent (%d), refused (%d)
#define IDS_QUERY_NOT_OPEN 5319            // the order number, its state text
#define IDS_QUERY_NO_ORDER 5320
#define IDS_QUERY_NO_POSITION 5321
#define IDS_QUERY_NO_STOPS 5322            // the bus error
#define IDS_QUERY_NO_TICKET 5323           // the bus error
#define IDS_QUERY_FUNDS_FAILED 5324        // the request's error
#define IDS_QUERY_NO_OPEN_ORDERS 5325
#define IDS_QUERY_TAB_TERMS 5330
#define IDS_QUERY_TERM_COLUMNS 5331
#define IDS_QUERY_TERM_CANCELLED 5332      // the conditional-order number
#define IDS_QUERY_TERM_NOT_WAITING 5333    // the conditional-order number, its status text
#define IDS_QUERY_TERM_NO_STATUS 5334      // stands in the status text when there is none
#define IDS_QUERY_NO_TERM 5335
#define IDS_QUERY_TERMS_FAILED 5336        // the request's error

// The stop window of the profit-and-loss order module ("_ProfitAndLossOrder", 5600-5699):
// the position (contract, side, available lots, average and last price, tick and limits),
// a stop-loss and a take-profit price and the lots; the spins are made at run time beside
// their edits.
#define IDD_PROFIT_LOSS 5600
#define IDC_PNL_CONTRACT 5601          // code and name
#define IDC_PNL_SIDE 5602              // long or short
#define IDC_PNL_AVAILABLE 5603         // lots that can be closed
#define IDC_PNL_AVERAGE 5604           // the holding average
#define IDC_PNL_LAST 5605              // the last price
#define IDC_PNL_FACTS 5606             // the tick and the day's limits
#define IDC_PNL_STOP 5607
#define IDC_PNL_STOP_SPIN 5608
#define IDC_PNL_TARGET 5609
#define IDC_PNL_TARGET_SPIN 5610
#define IDC_PNL_VOLUME 5611
#define IDC_PNL_VOLUME_SPIN 5612
#define IDC_PNL_HINT 5613              // a refusal or the back end's answers
#define IDC_PNL_OK 5614
#define IDC_PNL_CANCEL 5615
#define IDC_PNL_CONTRACT_LABEL 5620
#define IDC_PNL_SIDE_LABEL 5621
#define IDC_PNL_AVAILABLE_LABEL 5622
#define IDC_PNL_AVERAGE_LABEL 5623
#define IDC_PNL_LAST_LABEL 5624
#define IDC_PNL_STOP_LABEL 5625
#define IDC_PNL_TARGET_LABEL 5626
#define IDC_PNL_VOLUME_LABEL 5627
// Its strings.
#define IDS_PNL_LONG 5650
#define IDS_PNL_SHORT 5651
#define IDS_PNL_FACTS 5652             // tick, lower limit, upper limit (texts)
#define IDS_PNL_FACTS_TICK 5653        // the tick alone: no limits known
#define IDS_PNL_NO_LAST 5654           // no last price known
#define IDS_PNL_QUEUED 5655            // the pair waits for the batch commit
#define IDS_PNL_STOP_SENT 5656         // the conditional-order number
#define IDS_PNL_TARGET_SENT 5657       // the conditional-order number
#define IDS_PNL_STOP_REFUSED 5658      // the back end's reason
#define IDS_PNL_TARGET_REFUSED 5659    // the back end's reason
#define IDS_PNL_LOTS 5660              // available lots (a number)

// Test-only templates (9000-9099): never shown by the product.
#define IDD_FW_TEST 9001           // caption, a text, an edit field, OK, Cancel, an extra button
#define IDC_FW_TEST_TEXT 9002
#define IDC_FW_TEST_EDIT 9003
#define IDC_FW_TEST_EXTRA 9004     // its click ends the dialog with this id

// Test-only template of the Cx control library: one control of each kind.
#define IDD_CX_TEST 9010
#define IDC_CX_STATIC 9011
#define IDC_CX_GROUP 9012
#define IDC_CX_CHECK 9013
#define IDC_CX_RADIO 9014
#define IDC_CX_EDIT 9015
#define IDC_CX_BUTTON 9016
#define IDC_CX_DISABLED 9017
#define IDC_CX_MULTILINE 9018
#define IDC_CX_NUMBER 9020          // CxEdit, integer, with its spin (IDC_CX_NUMBER_SPIN)
#define IDC_CX_NUMBER_SPIN 9021
#define IDC_CX_PRICE 9022           // CxEdit, two decimals, with its spin (IDC_CX_PRICE_SPIN)
#define IDC_CX_PRICE_SPIN 9023
#define IDC_CX_EDIT_DISABLED 9024   // CxEdit, disabled
#define IDC_CX_COMBO 9025           // CxComboBox, drop-down
#define IDC_CX_BITMAP_WND 9026      // CxBitmapWnd, made at run time
