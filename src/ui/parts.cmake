# SPDX-License-Identifier: MIT
# The window's parts, one subfolder of ui each. The ui library compiles them and the layering
# check treats them as ui; a subfolder missing here is neither built nor checked.
set(TESSARIN_UI_PARTS adjust image_list layers output preview_control review run session)
