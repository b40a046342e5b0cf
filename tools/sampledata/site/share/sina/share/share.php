<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>分享到新浪微博</title></head>
<body style="font: 15px sans-serif; margin: 16px">
<h1 style="font-size: 20px">分享到新浪微博（演示页）</h1>
<p>这里代替新浪微博的分享页面：分享的文字和链接在本页地址的 title 和 url 参数中。</p>
</body>
</html>
