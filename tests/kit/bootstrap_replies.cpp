/*
 * Scripts the fake communication with one fixed reply for each reference-data query a bootstrap
 * sends, keyed by the query's name. Where a reply starts with a header carrying a row count in its
 * fifth field, that count matches the row lines that follow; for example, 2 for the exchange query
 * with its two rows.
 */
#include "tests/kit/bootstrap_replies.h"

#include <string>

namespace kit {

void ScriptReferenceData(FakeCommunication& comm) {
  comm.Script("查询公告板信息", Reply{.lines = {"A|B|C|Y|0|ok|"}});
  comm.Script("查询交易所详细信息",
              Reply{.lines = {"A|B|C|Y|2|ok|", "r|r|r|A|上海期货交易所|SHFE|上期|1|1,0,1|",
                              "r|r|r|B|大连商品交易所|DCE|大商|0|0,1,0|"}});
  comm.Script("查询定单类型", Reply{.lines = {"A|B|C|Y|1|ok|", "r|r|r|A|2|3|4|"}});
  comm.Script("查询组合合约",
              Reply{.lines = {"A|B|C|Y|1|ok|", "r|r|r|A|SP a01&a05|a01|a05|t5|t6|t7|t8|t9|2|1|0.5|3|"}});
  comm.Script("查询组合策略",
              Reply{.lines = {"A|B|C|Y|1|ok|",
                              "r|r|r|A|SP|0|0|0|2|0|0|1|1|0.5|1|0|1|-1|0|||||||||||"}});
  comm.Script("查询交易编码", Reply{.lines = {"A|B|C|Y|1|ok|", "r|r|r|8001|A|c01|1|h|i|"}});
  std::string contract = "r|r|r|Namea01|a01|EX";
  // Fields 7 to 21 are "v" followed by their position, except field 15, which carries "0.2".
  for (int f = 7; f <= 21; ++f) contract += "|" + (f == 15 ? std::string("0.2") : "v" + std::to_string(f));
  comm.Script("查询合约", Reply{.lines = {"A|B|C|Y|1|ok|", contract + "|"}});
  // This reply has a single line of a different layout, with no row count.
  comm.Script("查询最新走马灯信息", Reply{.lines = {"A|B|C|Y|欢迎使用|10|red||12:00|"}});
  comm.Script("客户录出", Reply{.lines = {"A|B|C|Y|0|ok|"}});
}

}  // namespace kit
