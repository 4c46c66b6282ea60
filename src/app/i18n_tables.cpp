// SPDX-License-Identifier: MIT
// The two catalogue tables: the same 142 keys in the same order, area by area.
#include "app/constants.h"
#include "app/i18n_detail.h"

using namespace Qt::Literals::StringLiterals;

namespace i18n::detail {

namespace {

// First line of `about_text` in both languages: "Tessarin Batch v1.1".
QString about_head() { return constants::APP_NAME + u" v"_s + constants::app_version(); }

} // namespace

// The fallback table: lookup uses this text whenever the current table lacks a key or leaves it
// empty, and keys("en") lists keys in this order. "{n}" marks are filled by format, in any order
// ("log_preset_font" uses {1} before {0}). A lone brace elsewhere in a text would make format
// return it unformatted. Texts such as "log_exported", "log_err_detail" and "log_batch_err" carry
// no placeholder and end in a space or colon, so callers append to them. about_head() is evaluated
// on each call, which i18n.cpp makes once.
Entries make_english_entries() {
    return {
        // Start-up, top bar, Help menu and status bar
        {u"app_subtitle"_s, u"Batch Image Tool"_s},
        {u"splash_loading"_s, u"Loading workspace..."_s},
        {u"tb_help"_s, u"Help"_s},
        {u"help_language"_s, u"Language / 语言"_s},
        {u"help_about"_s, u"About"_s},
        {u"tb_website"_s, u"Official Website"_s},
        {u"btn_cancel"_s, u"Cancel"_s},
        {u"btn_start"_s, u"Start Processing"_s},
        {u"about_title"_s, u"About"_s},
        {u"about_text"_s, about_head() + u"\n"
            u"\n"
            u"Fully offline batch processing: text watermark / image watermark / sticker overlay / free text.\n"
            u"Supports JPG/PNG/BMP/WebP/TIFF/GIF (first frame), multi-threaded.\n"
            u"Preview is a canvas: drag to move, corners to scale, top dot to rotate, double-click to edit text."_s},
        {u"lang_switch_title"_s, u"Language"_s},
        {u"lang_switch_msg"_s, u"Language changed. Restart now to apply?"_s},
        {u"status_none"_s, u"None"_s},
        {u"statusbar_fmt"_s, u"Images: {0}    |    Preview: {1}"_s},

        // Feature menu and output settings
        {u"grp_features"_s, u"Features"_s},
        {u"grp_params"_s, u"Parameters"_s},
        {u"menu_text"_s, u"Text Watermark"_s},
        {u"menu_image"_s, u"Image Watermark"_s},
        {u"menu_sticker"_s, u"Sticker Overlay"_s},
        {u"menu_free"_s, u"Free Text"_s},
        {u"grp_output"_s, u"Output Settings"_s},
        {u"out_dir"_s, u"Output Folder"_s},
        {u"btn_browse"_s, u"Browse"_s},
        {u"dlg_outdir"_s, u"Select output folder"_s},
        {u"naming"_s, u"Naming"_s},
        {u"naming_suffix"_s, u"name_processed"_s},
        {u"naming_prefix"_s, u"new_name"_s},
        {u"naming_sequence"_s, u"Image_0001"_s},
        {u"out_format"_s, u"Format"_s},
        {u"fmt_original"_s, u"Keep Original"_s},
        {u"fmt_jpeg"_s, u"Convert to JPEG"_s},
        {u"fmt_png"_s, u"Convert to PNG"_s},
        {u"jpeg_quality"_s, u"JPEG Quality"_s},
        {u"dup_policy"_s, u"If Name Exists"_s},
        {u"dup_rename"_s, u"Auto Rename"_s},
        {u"dup_overwrite"_s, u"Overwrite"_s},
        {u"dup_skip"_s, u"Skip"_s},

        // Parameter panels and their shared controls
        {u"enable_text"_s, u"Enable text watermark"_s},
        {u"enable_image"_s, u"Enable image watermark"_s},
        {u"enable_sticker"_s, u"Enable sticker overlay"_s},
        {u"enable_free"_s, u"Enable free text"_s},
        {u"lbl_content"_s, u"Content"_s},
        {u"ph_text_content"_s, u"Up to 50 chars, multi-line supported; empty = disabled"_s},
        {u"default_wm_text"_s, u"© All Rights Reserved"_s},
        {u"lbl_font"_s, u"Font"_s},
        {u"lbl_fontsize"_s, u"Font Size"_s},
        {u"lbl_color"_s, u"Color"_s},
        {u"lbl_opacity"_s, u"Opacity %"_s},
        {u"lbl_rotation"_s, u"Rotation"_s},
        {u"chk_tile"_s, u"Tile mode (fill entire image)"_s},
        {u"lbl_tile_spacing"_s, u"Tile Spacing"_s},
        {u"lbl_position"_s, u"Position"_s},
        {u"lbl_margin"_s, u"Margin"_s},
        {u"hint_canvas_text"_s,
         u"Drag / scale / rotate right on the preview; double-click to edit text"_s},
        {u"hint_canvas"_s, u"Drag / scale / rotate right on the preview"_s},
        {u"lbl_source"_s, u"Source"_s},
        {u"lbl_sticker_source"_s, u"Source"_s},
        {u"ph_image_path"_s, u"Choose PNG/JPG/BMP (PNG keeps transparency)"_s},
        {u"ph_sticker_path"_s, u"PNG only (with transparency)"_s},
        {u"btn_pick"_s, u"Browse…"_s},
        {u"btn_clear"_s, u"Clear"_s},
        {u"lbl_scale"_s, u"Scale %"_s},
        {u"lbl_free_content"_s, u"Text"_s},
        {u"ph_free_content"_s, u"Up to 100 chars; empty = disabled"_s},
        {u"lbl_style"_s, u"Style"_s},
        {u"chk_bold"_s, u"Bold"_s},
        {u"chk_italic"_s, u"Italic"_s},
        {u"dlg_pick_image_wm"_s, u"Choose image watermark"_s},
        {u"dlg_pick_sticker"_s, u"Choose sticker image"_s},
        {u"filter_images"_s, u"Images (*.png *.jpg *.jpeg *.bmp)"_s},
        {u"filter_png"_s, u"PNG image (*.png)"_s},
        {u"dlg_color"_s, u"Pick a color"_s},
        {u"pos_tl"_s, u"Top-Left"_s},
        {u"pos_tc"_s, u"Top-Center"_s},
        {u"pos_tr"_s, u"Top-Right"_s},
        {u"pos_cl"_s, u"Center-Left"_s},
        {u"pos_cc"_s, u"Center"_s},
        {u"pos_cr"_s, u"Center-Right"_s},
        {u"pos_bl"_s, u"Bottom-Left"_s},
        {u"pos_bc"_s, u"Bottom-Center"_s},
        {u"pos_br"_s, u"Bottom-Right"_s},
        {u"pos_free"_s, u"Free position: {0}%, {1}%"_s},

        // Image list and thumbnail strip
        {u"btn_open_images"_s, u"Add Images"_s},
        {u"btn_open_folder"_s, u"Add Folder"_s},
        {u"lbl_sort"_s, u"Sort"_s},
        {u"sort_added"_s, u"Added Order"_s},
        {u"sort_name"_s, u"By Name"_s},
        {u"sort_size"_s, u"By Size"_s},
        {u"count_images"_s, u"{0} images"_s},
        {u"btn_clear_all"_s, u"Clear All"_s},
        {u"tip_remove"_s, u"Remove this image"_s},
        {u"dlg_open_images"_s, u"Select images"_s},
        {u"filter_input_images"_s, u"Images (*.jpg *.jpeg *.png *.bmp *.webp *.tiff *.gif)"_s},
        {u"dlg_open_folder"_s, u"Select image folder"_s},
        {u"dlg_no_images"_s, u"No images found"_s},
        {u"dlg_no_images_msg"_s, u"No recognizable image files in this folder."_s},
        {u"dlg_many_title"_s, u"Large Import"_s},
        {u"dlg_many_msg"_s,
         u"Total will exceed {0} images, which may affect performance. Continue?"_s},
        {u"log_added"_s, u"Added {0} images"_s},
        {u"log_cleared"_s, u"Image list cleared"_s},

        // Preview
        {u"pv_placeholder"_s, u"Add images to see a live preview here\n"
            u"Drag, scale and rotate watermarks right on the image"_s},
        {u"pv_hint_edit"_s,
         u"Drag to move · Corners to scale · Top dot to rotate · Double-click text to edit"_s},
        {u"pv_zoom"_s, u"Zoom {0}% (mouse wheel)"_s},
        {u"log_preview_fail"_s, u"[Preview failed] {0}: {1}"_s},
        {u"log_canvas_fail"_s, u"[Canvas edit failed] {0}"_s},

        // Batch run, progress and log
        {u"progress_idle"_s, u"Ready"_s},
        {u"log_toggle"_s, u"Log"_s},
        {u"log_title"_s, u"Processing Log"_s},
        {u"btn_export_log"_s, u"Export Log"_s},
        {u"dlg_export_log"_s, u"Export log"_s},
        {u"filter_text"_s, u"Text files (*.txt)"_s},
        {u"dlg_export_fail"_s, u"Export Failed"_s},
        {u"log_exported"_s, u"Log exported: "_s},
        {u"dlg_cant_start"_s, u"Cannot Start"_s},
        {u"msg_no_images"_s, u"Please add images first."_s},
        {u"msg_no_outdir"_s, u"Please set an output folder."_s},
        {u"msg_outdir_fail"_s, u"Failed to create output folder: {0}"_s},
        {u"msg_outdir_unwritable"_s, u"Cannot write to the output folder: {0}"_s},
        {u"log_start"_s, u"Start processing: {0} images -> {1}"_s},
        {u"log_cancel"_s, u"Cancel requested, finishing current image…"_s},
        {u"log_done"_s, u"Finished: total {0}, success {1}, failed {2}"_s},
        {u"log_not_processed"_s, u"Cancelled: {0} not processed"_s},
        {u"log_skipped_count"_s, u"Skipped (name exists): {0}"_s},
        {u"log_err_detail"_s, u"[Failure] "_s},
        {u"log_skip"_s, u"[Skipped] Name exists: {0}"_s},
        {u"log_ok"_s, u"[OK] {0}"_s},
        {u"log_fail"_s, u"[Failed] {0}"_s},
        {u"log_batch_err"_s, u"Batch task error: "_s},
        {u"dlg_done_title"_s, u"Done"_s},
        {u"dlg_done_msg"_s, u"Batch processing finished.\n"
            u"\n"
            u"Total: {0}\n"
            u"Success: {1}\n"
            u"Failed: {2}"_s},
        {u"btn_open_output"_s, u"Open Folder"_s},
        // Presets menu beside Help
        {u"tb_presets"_s, u"Presets"_s},
        {u"preset_save"_s, u"Save Preset…"_s},
        {u"preset_load"_s, u"Load Preset…"_s},
        {u"dlg_save_preset"_s, u"Save preset"_s},
        {u"dlg_load_preset"_s, u"Load preset"_s},
        {u"filter_preset"_s, u"Presets (*.json)"_s},
        {u"dlg_preset_invalid"_s, u"Preset Not Loaded"_s},
        {u"msg_preset_invalid"_s, u"This file is not a usable preset; nothing was changed.\n"
            u"\n"
            u"{0}"_s},
        {u"dlg_preset_save_fail"_s, u"Preset Not Saved"_s},
        {u"log_preset_saved"_s, u"Preset saved: {0}"_s},
        {u"log_preset_loaded"_s, u"Preset loaded: {0}"_s},
        {u"log_preset_clamped"_s, u"[Preset] {0}: {1} is out of range, {2} used"_s},
        {u"log_preset_cut"_s, u"[Preset] {0}: text cut to its first {1} characters"_s},
        {u"log_preset_font"_s, u"[Preset] Font not in the list, {1} kept: {0}"_s},
        {u"log_preset_missing"_s, u"[Preset] Overlay file not found, kept: {0}"_s},
    };
}

// Used when the current or shown language is "zh"; any key left out or given empty text here shows
// the English text instead. Each text must use the same placeholder indices as its English entry,
// because a "{n}" without an argument makes format return the whole text unformatted.
// "help_language" names both languages, so the menu can be found from either one.
Entries make_chinese_entries() {
    return {
        // Start-up, top bar, Help menu and status bar
        {u"app_subtitle"_s, u"批量图片处理工具"_s},
        {u"splash_loading"_s, u"正在加载工作区..."_s},
        {u"tb_help"_s, u"帮助"_s},
        {u"help_language"_s, u"语言 / Language"_s},
        {u"help_about"_s, u"关于"_s},
        {u"tb_website"_s, u"官方网站"_s},
        {u"btn_cancel"_s, u"取消"_s},
        {u"btn_start"_s, u"开始处理"_s},
        {u"about_title"_s, u"关于"_s},
        {u"about_text"_s, about_head() + u"\n"
            u"\n"
            u"纯离线批量添加：文字水印 / 图片水印 / 素材叠加 / 自由文字。\n"
            u"支持 JPG/PNG/BMP/WebP/TIFF/GIF(首帧)，多线程高速处理。\n"
            u"预览图即画布：拖动移动 · 四角缩放 · 顶部圆点旋转 · 双击改文字。"_s},
        {u"lang_switch_title"_s, u"语言切换"_s},
        {u"lang_switch_msg"_s, u"语言已切换，重启软件后生效。是否立即重启？"_s},
        {u"status_none"_s, u"无"_s},
        {u"statusbar_fmt"_s, u"图片：{0} 张    |    当前预览：{1}"_s},

        // Feature menu and output settings
        {u"grp_features"_s, u"功能"_s},
        {u"grp_params"_s, u"参数配置"_s},
        {u"menu_text"_s, u"文字水印"_s},
        {u"menu_image"_s, u"图片水印"_s},
        {u"menu_sticker"_s, u"素材叠加"_s},
        {u"menu_free"_s, u"自由文字"_s},
        {u"grp_output"_s, u"输出设置"_s},
        {u"out_dir"_s, u"输出目录"_s},
        {u"btn_browse"_s, u"浏览"_s},
        {u"dlg_outdir"_s, u"选择输出目录"_s},
        {u"naming"_s, u"命名策略"_s},
        {u"naming_suffix"_s, u"原名+_processed"_s},
        {u"naming_prefix"_s, u"new_+原名"_s},
        {u"naming_sequence"_s, u"Image_序号"_s},
        {u"out_format"_s, u"输出格式"_s},
        {u"fmt_original"_s, u"保持原格式"_s},
        {u"fmt_jpeg"_s, u"统一转 JPEG"_s},
        {u"fmt_png"_s, u"统一转 PNG"_s},
        {u"jpeg_quality"_s, u"JPEG 质量"_s},
        {u"dup_policy"_s, u"重名处理"_s},
        {u"dup_rename"_s, u"自动重命名"_s},
        {u"dup_overwrite"_s, u"直接覆盖"_s},
        {u"dup_skip"_s, u"跳过"_s},

        // Parameter panels and their shared controls
        {u"enable_text"_s, u"启用文字水印"_s},
        {u"enable_image"_s, u"启用图片水印"_s},
        {u"enable_sticker"_s, u"启用素材叠加"_s},
        {u"enable_free"_s, u"启用自由文字"_s},
        {u"lbl_content"_s, u"水印内容"_s},
        {u"ph_text_content"_s, u"最多 50 字，支持换行；留空则此功能不生效"_s},
        {u"default_wm_text"_s, u"© 版权所有"_s},
        {u"lbl_font"_s, u"字体"_s},
        {u"lbl_fontsize"_s, u"字号"_s},
        {u"lbl_color"_s, u"颜色"_s},
        {u"lbl_opacity"_s, u"透明度 %"_s},
        {u"lbl_rotation"_s, u"旋转角度"_s},
        {u"chk_tile"_s, u"平铺模式（铺满全图）"_s},
        {u"lbl_tile_spacing"_s, u"平铺间距"_s},
        {u"lbl_position"_s, u"定位"_s},
        {u"lbl_margin"_s, u"边距偏移"_s},
        {u"hint_canvas_text"_s, u"预览图上可直接拖动/缩放/旋转，双击改文字"_s},
        {u"hint_canvas"_s, u"预览图上可直接拖动/缩放/旋转"_s},
        {u"lbl_source"_s, u"图片来源"_s},
        {u"lbl_sticker_source"_s, u"素材来源"_s},
        {u"ph_image_path"_s, u"选择 PNG/JPG/BMP 图片（PNG 保留透明通道）"_s},
        {u"ph_sticker_path"_s, u"仅支持 PNG（需含透明通道）"_s},
        {u"btn_pick"_s, u"浏览…"_s},
        {u"btn_clear"_s, u"清除"_s},
        {u"lbl_scale"_s, u"缩放比例 %"_s},
        {u"lbl_free_content"_s, u"文字内容"_s},
        {u"ph_free_content"_s, u"最多 100 字；留空则此功能不生效"_s},
        {u"lbl_style"_s, u"样式"_s},
        {u"chk_bold"_s, u"粗体"_s},
        {u"chk_italic"_s, u"斜体"_s},
        {u"dlg_pick_image_wm"_s, u"选择图片水印"_s},
        {u"dlg_pick_sticker"_s, u"选择素材图片"_s},
        {u"filter_images"_s, u"图片文件 (*.png *.jpg *.jpeg *.bmp)"_s},
        {u"filter_png"_s, u"PNG 图片 (*.png)"_s},
        {u"dlg_color"_s, u"选择颜色"_s},
        {u"pos_tl"_s, u"左上"_s},
        {u"pos_tc"_s, u"上中"_s},
        {u"pos_tr"_s, u"右上"_s},
        {u"pos_cl"_s, u"左中"_s},
        {u"pos_cc"_s, u"正中"_s},
        {u"pos_cr"_s, u"右中"_s},
        {u"pos_bl"_s, u"左下"_s},
        {u"pos_bc"_s, u"下中"_s},
        {u"pos_br"_s, u"右下"_s},
        {u"pos_free"_s, u"自由位置：{0}%，{1}%"_s},

        // Image list and thumbnail strip
        {u"btn_open_images"_s, u"打开图片"_s},
        {u"btn_open_folder"_s, u"打开文件夹"_s},
        {u"lbl_sort"_s, u"排序"_s},
        {u"sort_added"_s, u"添加顺序"_s},
        {u"sort_name"_s, u"按文件名"_s},
        {u"sort_size"_s, u"按尺寸"_s},
        {u"count_images"_s, u"{0} 张"_s},
        {u"btn_clear_all"_s, u"清空"_s},
        {u"tip_remove"_s, u"移除该图片"_s},
        {u"dlg_open_images"_s, u"选择图片"_s},
        {u"filter_input_images"_s, u"图片文件 (*.jpg *.jpeg *.png *.bmp *.webp *.tiff *.gif)"_s},
        {u"dlg_open_folder"_s, u"选择图片文件夹"_s},
        {u"dlg_no_images"_s, u"未发现图片"_s},
        {u"dlg_no_images_msg"_s, u"该文件夹中没有可识别的图片文件。"_s},
        {u"dlg_many_title"_s, u"数量提示"_s},
        {u"dlg_many_msg"_s, u"本次导入后总数将超过 {0} 张，数量过大可能影响性能，是否继续？"_s},
        {u"log_added"_s, u"已添加 {0} 张图片"_s},
        {u"log_cleared"_s, u"已清空图片列表"_s},

        // Preview
        {u"pv_placeholder"_s, u"添加图片后，此处实时预览处理效果\n"
            u"水印/文字可直接在图上拖动、缩放、旋转"_s},
        {u"pv_hint_edit"_s, u"拖动移动 · 四角缩放 · 顶部圆点旋转 · 双击文字编辑"_s},
        {u"pv_zoom"_s, u"缩放 {0}%（滚轮）"_s},
        {u"log_preview_fail"_s, u"[预览失败] {0}: {1}"_s},
        {u"log_canvas_fail"_s, u"[画布编辑失败] {0}"_s},

        // Batch run, progress and log
        {u"progress_idle"_s, u"等待开始"_s},
        {u"log_toggle"_s, u"处理日志"_s},
        {u"log_title"_s, u"处理日志"_s},
        {u"btn_export_log"_s, u"导出日志"_s},
        {u"dlg_export_log"_s, u"导出日志"_s},
        {u"filter_text"_s, u"文本文件 (*.txt)"_s},
        {u"dlg_export_fail"_s, u"导出失败"_s},
        {u"log_exported"_s, u"日志已导出: "_s},
        {u"dlg_cant_start"_s, u"无法开始"_s},
        {u"msg_no_images"_s, u"请先添加要处理的图片。"_s},
        {u"msg_no_outdir"_s, u"请设置输出目录。"_s},
        {u"msg_outdir_fail"_s, u"输出目录创建失败：{0}"_s},
        {u"msg_outdir_unwritable"_s, u"无法写入输出目录：{0}"_s},
        {u"log_start"_s, u"开始处理：共 {0} 张 -> {1}"_s},
        {u"log_cancel"_s, u"已请求取消，等待当前图片处理结束…"_s},
        {u"log_done"_s, u"处理结束：总数 {0}，成功 {1}，失败 {2}"_s},
        {u"log_not_processed"_s, u"已取消：{0} 张未处理"_s},
        {u"log_skipped_count"_s, u"已跳过（重名）：{0}"_s},
        {u"log_err_detail"_s, u"[失败明细] "_s},
        {u"log_skip"_s, u"[跳过] 重名跳过: {0}"_s},
        {u"log_ok"_s, u"[成功] {0}"_s},
        {u"log_fail"_s, u"[失败] {0}"_s},
        {u"log_batch_err"_s, u"批量任务异常: "_s},
        {u"dlg_done_title"_s, u"处理完成"_s},
        {u"dlg_done_msg"_s, u"批量处理结束。\n"
            u"\n"
            u"总张数：{0}\n"
            u"成功：{1}\n"
            u"失败：{2}"_s},
        {u"btn_open_output"_s, u"打开文件夹"_s},
        // Presets menu beside Help
        {u"tb_presets"_s, u"预设"_s},
        {u"preset_save"_s, u"保存预设…"_s},
        {u"preset_load"_s, u"加载预设…"_s},
        {u"dlg_save_preset"_s, u"保存预设"_s},
        {u"dlg_load_preset"_s, u"加载预设"_s},
        {u"filter_preset"_s, u"预设文件 (*.json)"_s},
        {u"dlg_preset_invalid"_s, u"预设未加载"_s},
        {u"msg_preset_invalid"_s, u"该文件不是可用的预设，未做任何更改。\n"
            u"\n"
            u"{0}"_s},
        {u"dlg_preset_save_fail"_s, u"预设未保存"_s},
        {u"log_preset_saved"_s, u"预设已保存: {0}"_s},
        {u"log_preset_loaded"_s, u"已加载预设: {0}"_s},
        {u"log_preset_clamped"_s, u"[预设] {0}：{1} 超出范围，已改用 {2}"_s},
        {u"log_preset_cut"_s, u"[预设] {0}：文字过长，已保留前 {1} 个字符"_s},
        {u"log_preset_font"_s, u"[预设] 字体不在列表中，保留 {1}：{0}"_s},
        {u"log_preset_missing"_s, u"[预设] 叠加图片不存在，已保留：{0}"_s},
    };
}

} // namespace i18n::detail
